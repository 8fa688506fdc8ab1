// Pictures and measurements of how the windows look to a person, to look at after a change:
//   halvik_look_checks <folder>
// Run under Xvfb with openbox by the "look_checks" target, at QT_SCALE_FACTOR 1 and 2. It
// writes:
//   labels.png          the send window with the number label under the mouse and its tooltip
//   long_number.png     a number of 60 characters shortened in the middle, with its tooltip
//   progress_0.png, progress_50.png, progress_100.png   the bar empty, half and full
//   open_dialog.png, save_dialog.png   the file dialogs in a folder of sample files
//   keyboard.png        with [window] keyboard=true, the file label reached with Tab
// and prints where each window opened against the hidden main window, whether each window
// carries the program's icon (_NET_WM_ICON), and the room of the file dialogs' columns.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <cstdio>

#include "core/transfer_stream.h"
#include "ids/resource_ids.h"
#include "tests/ui/window_pictures.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/program_icon.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/controls.h"
#include "winkit/file_dialog.h"
#include "winkit/qt_translation.h"

namespace {

bool all_written = true;
QDir folder;

void save(const QPixmap& picture, const char* name) {
    // save_picture stands first in the &&, so a picture is still tried after an earlier one
    // failed; the other way round, the rest would be skipped.
    all_written = save_picture(picture, folder.filePath(QString::fromLatin1(name))) && all_written;
}

// The first line of what xprop says of the window's icon property.
QString icon_property(QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("-notype"),
                 QStringLiteral("_NET_WM_ICON")});
    // Also reached when xprop cannot be started; this text is then printed in place of the
    // property, and the run goes on.
    if (!xprop.waitForFinished(5000)) return QStringLiteral("xprop did not answer");
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return out.section(u'\n', 0, 0).left(60);
}

void report_icon(const char* name, QWidget& window) {
    std::printf("icon of %-14s %s\n", name, qPrintable(icon_property(window)));
}

// The label under the mouse, as a person points at it: the hover look and the tooltip.
QPixmap pointed_at(CDialog& dialog, int id) {
    QWidget* label = dialog.GetDlgItem(id);
    // The event is made up and sent; the pointer itself does not move. It carries the same point
    // in the label's, the dialog's and the screen's coordinates.
    QEnterEvent enter(QPointF(4, 4), label->mapTo(&dialog, QPointF(4, 4)),
                      label->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(label, &enter);
    const QPoint at = label->mapToGlobal(QPoint(4, label->height()));
    // Shown directly, since no real pointer rests on the label to start the tooltip's delay. The
    // wait below gives it time to be drawn.
    QToolTip::showText(at, label->toolTip(), label);
    QTest::qWait(500);
    QRect area = dialog.frameGeometry();
    if (QWidget* tip = QApplication::topLevelAt(at + QPoint(8, 8)))
        area = area.united(tip->frameGeometry());
    // The picture covers the dialog, the tooltip if one was found, and in either case an area from
    // the label's lower edge 460 to the right and 60 down, which leaves room for a tooltip that
    // the probe at 8,8 missed.
    area = area.united(QRect(at, QSize(1, 1)).adjusted(0, 0, 460, 60));
    const QPixmap picture = picture_of_screen(area);
    // With the picture taken, the tooltip and the hover look are undone, so that they do not stay
    // on the screen for what follows.
    QToolTip::hideText();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    return picture;
}

void label_pictures() {
    send_file send;
    run_and_close(send, [&] {
        picture_of(send);
        report_icon("send_file", send);
        save(pointed_at(send, idc_recipient_label), "labels.png");
    });
    receive_file receive;
    run_and_close(receive, [&] {
        picture_of(receive);
        report_icon("receive_file", receive);
        type_number(
            receive, idc_sender_number,
            QStringLiteral("пощенски-сървър.отдел-счетоводство.клон-пловдив.пример.бг:51234"));
        // The count is of the whole text, in UTF-16 units, so a Cyrillic letter counts as one;
        // shown_text gives the form on the screen beside it.
        std::printf(
            "long number: %lld characters, shown as \"%s\"\n",
            static_cast<long long>(GetWindowText(receive.GetDlgItem(idc_sender_label)).size()),
            qPrintable(
                qobject_cast<static_control*>(receive.GetDlgItem(idc_sender_label))->shown_text()));
        save(pointed_at(receive, idc_sender_label), "long_number.png");
    });
}

void progress_pictures() {
    send_file send;
    run_and_close(send, [&] {
        for (int percent : {0, 50, 100}) {
            send.progress().set_pos(percent);
            QTest::qWait(100);
            save(picture_of(send), qPrintable(QStringLiteral("progress_%1.png").arg(percent)));
        }
        send.progress().set_pos(0);
    });
}

// Where each window opens with the main window left at `at`, against the main window's frame.
void placement(const QPoint& at) {
    CHalvikDlg main_window;
    run_and_close(main_window, [&] {
        picture_of(main_window);
        report_icon("main window", main_window);
        // The window manager carries the move out later, so the frame is polled for up to 3
        // seconds. If it ends up elsewhere, that is printed and the measuring goes on from the
        // frame the window really has.
        main_window.move(at);
        if (!QTest::qWaitFor([&] { return main_window.frameGeometry().topLeft() == at; }, 3000))
            std::printf("the main window did not move to %d,%d\n", at.x(), at.y());
        QTest::qWait(200);
        const QRect main_frame = main_window.frameGeometry();
        // open() stays in the new window's modal loop until that window is closed, so the
        // measuring is queued first and runs inside the loop. What it captures by reference is
        // still there, because measure has not returned by then.
        const auto measure = [&](const char* name, const std::function<void()>& open) {
            QTimer::singleShot(0, &main_window, [&, name] {
                auto* top = qobject_cast<CDialog*>(QApplication::activeModalWidget());
                // Without a new window the active modal widget could be the main window, and the
                // Escape below would go to it.
                if (!top || top == &main_window) return;
                picture_of(*top);
                const QRect frame = top->frameGeometry();
                // Zero means that the centres agree. A 300x200 main frame at 60,50 has its centre
                // at 209,149; a 200x140 window frame at 110,80 has the same one, so 0,0 is
                // printed.
                const QPoint off = frame.center() - main_frame.center();
                std::printf(
                    "%-12s main frame %4d,%4d %3dx%3d  window frame %4d,%4d %3dx%3d"
                    "  centre off by %d,%d\n",
                    name, main_frame.x(), main_frame.y(), main_frame.width(), main_frame.height(),
                    frame.x(), frame.y(), frame.width(), frame.height(), off.x(), off.y());
                // label_pictures reports the icons of the other two windows.
                if (std::string(name) == "about") report_icon("about box", *top);
                // Closes the window, so that open() returns and the next one can be measured.
                QTest::keyClick(top, Qt::Key_Escape);
            });
            open();
        };
        measure("send_file", [&] { main_window.OnSendFile(); });
        measure("receive_file", [&] { main_window.OnReceiveFile(); });
        measure("about", [&] { main_window.OnSysCommand(idm_about, 0); });
    });
}

void message_box_icon() {
    receive_file receive;
    run_and_close(receive, [&] {
        // Queued before the click: OK without a file brings up a message box, whose loop runs this
        // and is ended by close(); only then does the click return.
        QTimer::singleShot(0, &receive, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                picture_of(*box);
                report_icon("message box", *box);
                box->close();
            }
        });
        QTest::mouseClick(receive.GetDlgItem(IDOK), Qt::LeftButton);
    });
}

// A folder as a person's might be: folders, a short and a long name, small and large files.
bool make_sample_folder(const QString& path) {
    QDir dir(path);
    // mkpath makes missing parents as well, so the sample folder itself comes into being with its
    // first subfolder.
    for (const char* name : {"Документи", "Изображения", "Снимки от лятото на 2026"})
        if (!dir.mkpath(QString::fromUtf8(name))) return false;
    // The sizes run from 5 bytes to 70 MiB (73400320), so the size column shows several units.
    // With the three folders these five files make the 8 rows that file_dialog_pictures waits for;
    // change the two together.
    const std::pair<const char*, qint64> files[] = {
        {"бележка.txt", 393},    {"годишен-отчет-за-дейността-на-отдела.pdf", 1234567},
        {"снимка.png", 2621440}, {"архив.tar.gz", 73400320},
        {"данни.bin", 5},
    };
    for (const auto& [name, size] : files) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return false;
    }
    return true;
}

void report_columns(QFileDialog& dialog) {
    // These are object names inside Qt's own file dialog. Either widget may be missing, and then
    // its part of the report is left out.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    std::printf("file dialog %dx%d\n", dialog.width(), dialog.height());
    if (view) {
        QHeaderView* header = view->header();
        for (int column = 0; column < header->count(); ++column)
            std::printf("  column %d \"%s\": %d wide, its title needs %d\n", column,
                        qPrintable(view->model()->headerData(column, Qt::Horizontal).toString()),
                        header->sectionSize(column), header->sectionSizeHint(column));
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            QStringList texts;
            for (int column = 0; column < header->count(); ++column)
                texts << view->model()->index(row, column, root).data().toString();
            std::printf("  %s\n", qPrintable(texts.join(QStringLiteral(" | "))));
        }
    }
    if (sidebar) {
        std::printf("  side bar %d wide (viewport %d)\n", sidebar->width(),
                    sidebar->viewport()->width());
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex index = sidebar->model()->index(row, 0);
            std::printf("    \"%s\" needs %d\n", qPrintable(index.data().toString()),
                        sidebar->visualRect(index).width());
        }
    }
}

void file_dialog_pictures(const QString& samples) {
    QDir::setCurrent(samples);
    for (const auto& [kind, name] : {std::pair{file_dialog_kind::open, "open_dialog.png"},
                                     std::pair{file_dialog_kind::save, "save_dialog.png"}}) {
        // One for each pass: if the dialog returns before the timer fires, the end of the context
        // cancels it, so it cannot act on the next dialog.
        QObject context;
        QTimer::singleShot(0, &context, [name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            // Qt's file model lists the folder in the background, so the rows arrive some time
            // after the dialog. A missing view counts as not listed; the picture is taken either
            // way.
            if (!QTest::qWaitFor(
                    [&] { return view && view->model()->rowCount(view->rootIndex()) >= 8; }, 5000))
                std::printf("the file dialog did not list the sample folder\n");
            save(picture_of(*dialog), name);
            report_icon("file dialog", *dialog);
            report_columns(*dialog);
            dialog->reject();
        });
        run_qt_file_dialog(kind);
    }
}

// The labels as tab stops, with the focus on the file label.
void keyboard_picture(const QString& config_home) {
    const QString folder_of_settings =
        config_home + QStringLiteral("/Local AppWizard-Generated Applications");
    QDir().mkpath(folder_of_settings);
    QFile settings(folder_of_settings + QStringLiteral("/halvik.conf"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[window]\nkeyboard=true\n") < 0) {
        std::fprintf(stderr, "cannot write the settings\n");
        all_written = false;
        return;
    }
    // Closed here because the dialog below is made while this object still exists; until then the
    // text may sit in the buffer.
    settings.close();
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_home.toUtf8());
    send_file send;
    run_and_close(send, [&] {
        picture_of(send);
        // From OK the second Tab reaches the file label. The limit ends the loop if the labels are
        // no tab stops, and the line printed next then says so.
        for (int tab = 0; tab < 2 && send.focusWidget() != send.GetDlgItem(idc_file_label); ++tab)
            QTest::keyClick(send.focusWidget(), Qt::Key_Tab);
        std::printf("keyboard: the focus is %son the file label\n",
                    send.focusWidget() == send.GetDlgItem(idc_file_label) ? "" : "not ");
        QTest::qWait(100);
        save(picture_of(send), "keyboard.png");
    });
    qputenv("XDG_CONFIG_HOME", before);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    const QString samples = home.filePath(QStringLiteral("ана"));
    if (!home.isValid() || !make_sample_folder(samples)) {
        std::fprintf(stderr, "cannot make the sample folder\n");
        return 1;
    }
    // The file dialogs' side bar shows the home folder by its name.
    qputenv("HOME", samples.toUtf8());
    QApplication application(argc, argv);
    install_qt_translation(application);
    // What the program's start does: every window carries icon 128.
    use_program_icon();
    folder = QDir(QString::fromLocal8Bit(argv[1]));
    // Makes the output folder itself if it is missing.
    folder.mkpath(QStringLiteral("."));
    std::printf("scale %.1f, screen %dx%d\n", application.primaryScreen()->devicePixelRatio(),
                application.primaryScreen()->size().width(),
                application.primaryScreen()->size().height());

    label_pictures();
    progress_pictures();
    const QRect screen = application.primaryScreen()->availableGeometry();
    placement(QPoint(60, 50));
    placement(QPoint(330, 260));
    // Puts the main window's corner 150 by 80 short of the lower right one: with 1280x1024
    // available from 0,0 it goes to 1129,943.
    placement(QPoint(screen.right() - 150, screen.bottom() - 80));
    message_box_icon();
    file_dialog_pictures(samples);
    keyboard_picture(home.filePath(QStringLiteral("config")));
    // The exit code tells of the pictures; the measurements are for a person to read and do not
    // change it.
    return all_written ? 0 : 1;
}
