// The transfer windows and the About box open centred on where the hidden main window last
// was, as dialogs owned by the main window do; on the screen still where it was near an edge.
#include <gtest/gtest.h>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/halvik_dlg.h"

namespace {

struct opened_case {
    const char* name;
    std::function<void(CHalvikDlg&)> open;
};

void PrintTo(const opened_case& c, std::ostream* os) {
    *os << c.name;
}

// Where the window that the main window opens appeared, and where the main window was.
struct placement {
    QRect main_window;
    QRect opened;
    QRect screen;
};

placement place_with_main_window_at(const QPoint& at, const opened_case& how) {
    CHalvikDlg d;
    message_recorder no_boxes(d.services());
    placement seen;
    run_modal(d, [&] {
        d.move(at);
        // Moved by the window manager, as a person drags it: not by the program.
        d.setAttribute(Qt::WA_Moved, false);
        seen.main_window = d.geometry();
        seen.screen = d.screen()->availableGeometry();
        soon(d, [&] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top || top == &d) return;
            seen.opened = top->geometry();
            QTest::keyClick(top, Qt::Key_Escape);
        });
        how.open(d);
    });
    return seen;
}

class opened_window : public testing::TestWithParam<opened_case> {};

TEST_P(opened_window, is_centred_on_the_main_window) {
    // Around the middle of the screen, where the window fits whole (the screen is small at
    // scale 2).
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const QPoint offset : {QPoint(-100, -70), QPoint(-60, -30), QPoint(-90, -45)}) {
        const QPoint at = middle + offset;
        const placement seen = place_with_main_window_at(at, GetParam());
        ASSERT_FALSE(seen.opened.isNull());
        const QPoint off = seen.opened.center() - seen.main_window.center();
        EXPECT_LE(std::abs(off.x()), 1) << at.x() << "," << at.y();
        EXPECT_LE(std::abs(off.y()), 1) << at.x() << "," << at.y();
    }
}

TEST_P(opened_window, stays_on_the_screen_beside_an_edge) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint at : {screen.topLeft(), screen.bottomRight() - QPoint(120, 60)}) {
        const placement seen = place_with_main_window_at(at, GetParam());
        ASSERT_FALSE(seen.opened.isNull());
        EXPECT_TRUE(seen.screen.contains(seen.opened)) << seen.opened.x() << "," << seen.opened.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    windows, opened_window,
    testing::Values(opened_case{"send_file", [](CHalvikDlg& d) { d.OnSendFile(); }},
                    opened_case{"receive_file", [](CHalvikDlg& d) { d.OnReceiveFile(); }},
                    opened_case{"about_box", [](CHalvikDlg& d) { d.OnSysCommand(idm_about, 0); }}),
    [](const testing::TestParamInfo<opened_case>& info) { return info.param.name; });

// The main window itself, with no window before it, opens where Qt puts a new window.
TEST(main_window_placement, is_not_moved_by_the_program) {
    CHalvikDlg d;
    run_modal(d, [&] { EXPECT_FALSE(d.testAttribute(Qt::WA_Moved)); });
}

}  // namespace
