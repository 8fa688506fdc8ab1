#include "winkit/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

#include "winkit/file_dialog_look.h"

std::optional<QString> run_qt_file_dialog(file_dialog_kind kind) {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(kind == file_dialog_kind::save ? QFileDialog::AcceptSave
                                                        : QFileDialog::AcceptOpen);
    // AnyFile for both: the open dialog takes the name of a file that does not exist, and
    // opening it is left to the caller, which reports it.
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
