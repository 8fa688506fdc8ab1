// Takes a picture of each of the program's windows for the README:
//   halvik_grab_windows <folder>
// Under an X server with a window manager (the "screenshots" target runs Xvfb and openbox) the
// pictures show the windows as a person sees them, title bar and frame included; under the
// offscreen platform they show the client area only. Run it whenever a window changes.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "ids/resource_ids.h"
#include "tests/ui/window_pictures.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/program_icon.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/dialog.h"
#include "winkit/file_dialog.h"
#include "winkit/qt_translation.h"

namespace {

bool all_written = true;

void save(QWidget& window, const QString& path) {
    all_written = save_picture(picture_of(window), path) && all_written;
}

// Runs the dialog modally; once it is on the screen, prepares it, takes its picture (unless the
// path is empty), and ends it as the user would.
void grab(CDialog& dialog, const QString& path, const std::function<void()>& prepare = {}) {
    run_and_close(dialog, [&dialog, path, prepare] {
        if (prepare) prepare();
        if (!path.isEmpty()) save(dialog, path);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    install_qt_translation(application);
    // What the program's start does: every window carries icon 128.
    use_program_icon();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const file_dialog_sink chosen_file = [](file_dialog_kind kind) -> std::optional<QString> {
        return kind == file_dialog_kind::save
                   ? QStringLiteral("/home/ana/Документи/отчети/2026/годишен-отчет.pdf")
                   : QStringLiteral("/home/boris/Документи/годишен-отчет.pdf");
    };

    CHalvikDlg main_window;
    grab(main_window, folder.filePath("main_window.png"));
    receive_file receive;
    receive.services().file_dialog = chosen_file;
    grab(receive, folder.filePath("receive_file.png"), [&] {
        type_number(receive, idc_sender_number, QStringLiteral("192.168.1.31:51234"));
        receive.pick_file();
    });
    send_file send;
    grab(send, folder.filePath("send_file.png"));
    CAboutDlg about;
    grab(about, folder.filePath("about_box.png"));

    // OK without a file: the run's own message box, with the real dialog behind it.
    receive_file no_file;
    grab(no_file, QString(), [&] {
        QTimer::singleShot(0, &no_file, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                save(*box, folder.filePath("error_box.png"));
                box->close();
            }
        });
        QTest::mouseClick(no_file.GetDlgItem(IDOK), Qt::LeftButton);
    });
    return all_written ? 0 : 1;
}
