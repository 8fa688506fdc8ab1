// Draws each of the program's windows offscreen into a PNG file, for the README:
//   halvik_grab_windows <folder>
// Run it (the "screenshots" target does) whenever a template changes.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/message_box.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

bool all_written = true;

// Runs the dialog modally, grabs it once it is on the screen, then ends it as the user would.
void grab(CDialog& dialog, const QString& path, const std::function<void()>& end) {
    QTimer::singleShot(0, &dialog, [&dialog, path, end] {
        if (!dialog.grab().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            all_written = false;
        }
        end();
    });
    dialog.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    set_message_box_sink([](QWidget*, const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    });

    CHalvikDlg main_window;
    grab(main_window, folder.filePath("main_window.png"), [&] { main_window.OnCancel(); });
    receive_file receive;
    grab(receive, folder.filePath("receive_file.png"), [&] { receive.OnCancel(); });
    send_file send;
    grab(send, folder.filePath("send_file.png"), [&] { send.OnCancel(); });
    CAboutDlg about;
    grab(about, folder.filePath("about_box.png"), [&] { about.OnCancel(); });
    return all_written ? 0 : 1;
}
