// Takes a picture of each of the program's windows for the README:
//   halvik_grab_windows <folder>
// Under an X server with a window manager (the "screenshots" target runs Xvfb and openbox) the
// pictures show the windows as a person sees them, title bar and frame included; under the
// offscreen platform they show the client area only. Run it whenever a window changes.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "ids/resource_ids.h"
#include "ui/about_dlg.h"
#include "ui/dialog.h"
#include "ui/file_dialog.h"
#include "ui/halvik_dlg.h"
#include "ui/message_box.h"
#include "ui/qt_translation.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

bool all_written = true;

// The window with its frame from the screen once the window manager has framed it, or its
// client area where there is no window manager.
QPixmap picture_of(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) return window.grab();
    const bool framed =
        QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 3000);
    if (!framed) return window.grab();
    QTest::qWait(300);  // the window manager draws the frame after it has placed the window
    const QRect frame = window.frameGeometry();
    return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

void save(QWidget& window, const QString& path) {
    if (!picture_of(window).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        all_written = false;
    }
}

// Runs the dialog modally; once it is on the screen, prepares it, takes its picture (unless the
// path is empty), and ends it as the user would.
void grab(CDialog& dialog, const QString& path, const std::function<void()>& prepare = {}) {
    QTimer::singleShot(0, &dialog, [&dialog, path, prepare] {
        if (prepare) prepare();
        if (!path.isEmpty()) save(dialog, path);
        dialog.OnCancel();
    });
    dialog.DoModal();
}

// As the user types it: the label opens the edit, leaving the edit shows the number.
void type_number(transfer_dialog& d, int edit, const QString& number) {
    d.open_number_edit();
    SetWindowText(d.GetDlgItem(edit), number);
    d.close_number_edit();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    install_qt_translation(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    set_file_dialog_sink([](file_dialog_kind kind) -> std::optional<QString> {
        return kind == file_dialog_kind::save
                   ? QStringLiteral("/home/ana/Документи/отчети/2026/годишен-отчет.pdf")
                   : QStringLiteral("/home/boris/Документи/годишен-отчет.pdf");
    });

    CHalvikDlg main_window;
    grab(main_window, folder.filePath("main_window.png"));
    receive_file receive;
    grab(receive, folder.filePath("receive_file.png"), [&] {
        type_number(receive, idc_sender_number, QStringLiteral("laptop:51234"));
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
