// Every window of the program carries its icon, in the title bar and in the task bar (the
// icon of the window itself, which the desktop reads): the main window, the two transfer
// windows, the About box, the message boxes with and without an owner, and the file dialogs.
// The program's start puts the icon in place before any window (app_test checks that); each
// test here does what the start does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "res/icon.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/program_icon.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/file_dialog.h"
#include "winkit/message_box.h"

namespace {

// The icon shows the program's picture at the sizes the title bar and the task bar ask for.
bool is_program_icon(const QIcon& icon) {
    for (int size : {16, 32}) {
        const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (shown != draw_application_icon(size)) return false;
    }
    return true;
}

// What the desktop is given for the window, and what the window itself shows.
void expect_program_icon(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    EXPECT_TRUE(is_program_icon(window.windowIcon()));
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(is_program_icon(window.windowHandle()->icon()));
}

struct window_case {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
};

void PrintTo(const window_case& c, std::ostream* os) {
    *os << c.name;
}

class window_icon : public testing::TestWithParam<window_case> {};

TEST_P(window_icon, is_the_program_icon) {
    use_program_icon();
    const std::unique_ptr<CDialog> dialog = GetParam().make();
    message_recorder no_boxes(dialog->services());
    run_modal(*dialog, [&] { expect_program_icon(*dialog); });
}

template <class D>
std::function<std::unique_ptr<CDialog>()> maker() {
    return [] { return std::make_unique<D>(); };
}

INSTANTIATE_TEST_SUITE_P(windows, window_icon,
                         testing::Values(window_case{"main_window", maker<CHalvikDlg>()},
                                         window_case{"about_box", maker<CAboutDlg>()},
                                         window_case{"send_file", maker<send_file>()},
                                         window_case{"receive_file", maker<receive_file>()}),
                         [](const testing::TestParamInfo<window_case>& info) {
                             return info.param.name;
                         });

// Checks the modal window that opens next, then closes it.
void check_next_modal(QObject& context, bool& seen) {
    QTimer::singleShot(0, &context, [&seen] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        seen = true;
        expect_program_icon(*window);
        qobject_cast<QDialog*>(window)->reject();
    });
}

TEST(message_box_icon, is_the_program_icon_with_and_without_an_owner) {
    use_program_icon();
    // The box a failed start shows comes before any other window.
    QObject context;
    bool seen = false;
    check_next_modal(context, seen);
    show_qt_message_box(nullptr, QCoreApplication::applicationName(), QStringLiteral("текст"));
    EXPECT_TRUE(seen);

    receive_file d;
    run_modal(d, [&] {
        bool seen_over_dialog = false;
        check_next_modal(d, seen_over_dialog);
        d.MessageBox(QStringLiteral("текст"), QStringLiteral("грешка"));
        EXPECT_TRUE(seen_over_dialog);
    });
}

TEST(file_dialog_icon, is_the_program_icon) {
    use_program_icon();
    for (file_dialog_kind kind : {file_dialog_kind::open, file_dialog_kind::save}) {
        QObject context;
        bool seen = false;
        check_next_modal(context, seen);
        EXPECT_FALSE(run_qt_file_dialog(kind));
        EXPECT_TRUE(seen);
    }
}

}  // namespace
