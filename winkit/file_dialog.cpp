#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QStringList>
#include <utility>

#include "ui/file_dialog_look.h"
#include "ui/program_icon.h"

namespace {

std::optional<QString> run_qt_file_dialog(file_dialog_kind kind) {
    use_program_icon();
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(kind == file_dialog_kind::save ? QFileDialog::AcceptSave
                                                        : QFileDialog::AcceptOpen);
    // AnyFile for both: the open dialog takes the name of a file that does not exist, and
    // opening it is left to the transfer, which reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt's own dialog speaks the program's Bulgarian; a desktop's native one speaks the
    // desktop's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    make_file_dialog_bulgarian(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

file_dialog_sink& current_sink() {
    static file_dialog_sink sink = run_qt_file_dialog;
    return sink;
}

}  // namespace

file_dialog_sink set_file_dialog_sink(file_dialog_sink sink) {
    if (!sink) sink = run_qt_file_dialog;
    return std::exchange(current_sink(), std::move(sink));
}

std::optional<QString> choose_file(file_dialog_kind kind) {
    return current_sink()(kind);
}
