// The main window and the About box: texts, icon, window menu, and each way of opening the
// other windows, with the main window hidden meanwhile and back afterwards.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/icon_position.h"
#include "ui/transfer_dialog.h"
#include "winkit/window_menu.h"

namespace {

// Delivers the press and release synchronously: when the button's handler opens a modal window,
// this returns only after that window has closed, so whatever follows the call sees the state
// after the handler.
void click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton);
}

// What the window that a handler opens looked like, seen from inside its modal loop.
struct opened_window {
    // Stays empty when no window opened, which is how a test tells that nothing came up.
    QString name;
    bool main_hidden = false;
    QString about_text;
};

// Once a window opens on top of main, records it and closes it with Esc.
void record_next_window(CHalvikDlg& main, opened_window& seen) {
    // Has to be queued before the action that opens the window, because that action blocks inside
    // the new window's modal loop and only a callback run from that loop can look at the window.
    soon(main, [&main, &seen] {
        auto* top = qobject_cast<CDialog*>(QApplication::activeModalWidget());
        // With main itself on top, or nothing modal at all, seen keeps its defaults; the ids that
        // must open nothing rely on this.
        if (!top || top == &main) return;
        seen.name = top->objectName();
        seen.main_hidden = !main.isVisible();
        // Only a window with this control fills about_text; for the others it stays empty.
        if (top->GetDlgItem(idc_about_text))
            seen.about_text = GetWindowText(top->GetDlgItem(idc_about_text));
        // Ends the inner modal loop so that the handler in main can return; without it the click
        // or command that opened the window would never come back to the test.
        QTest::keyClick(top, Qt::Key_Escape);
    });
}

TEST(main_window, after_start_up) {
    CHalvikDlg d;
    run_modal(d, [&] {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Halvik"));
        EXPECT_EQ(GetWindowText(d.GetDlgItem(idc_send)), QStringLiteral("изпрати файл"));
        EXPECT_EQ(GetWindowText(d.GetDlgItem(idc_receive)), QStringLiteral("приеми файл"));
        // Focus starts on the receive button, the first in the tab chain, so a single Tab leads to
        // send; enter_presses_the_focused_button builds on that.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(idc_receive));
        EXPECT_EQ(tab_chain(d),
                  (std::vector<QWidget*>{d.GetDlgItem(idc_receive), d.GetDlgItem(idc_send)}));

        const QList<QSize> sizes = d.windowIcon().availableSizes();
        for (int size : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;

        const QList<QAction*> items = d.GetSystemMenu(false)->menu().actions();
        // Stops here on a shorter menu, since the next check indexes the second item from the end.
        // The assertion leaves only the lambda, and run_modal then closes the dialog.
        ASSERT_GE(items.size(), 2);
        EXPECT_TRUE(items[items.size() - 2]->isSeparator());
        EXPECT_EQ(items.back()->text(), QStringLiteral("&About Halvik..."));
        EXPECT_EQ(items.back()->data().toUInt(), idm_about);
    });
}

struct button_case {
    int id;
    const char* opens;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// button_case; failures then name the dialog instead of dumping bytes.
void PrintTo(const button_case& c, std::ostream* os) {
    *os << c.opens;
}

class main_window_button : public testing::TestWithParam<button_case> {};

TEST_P(main_window_button, opens_its_dialog_and_comes_back) {
    CHalvikDlg d;
    message_recorder no_boxes(d.services());
    opened_window seen;
    bool back = false;
    run_modal(d, [&] {
        record_next_window(d, seen);
        click(d.GetDlgItem(GetParam().id));
        // Read while main's own modal loop still runs: once run_modal has returned, main is closed
        // and the answer would be lost.
        back = d.isVisible();
    });
    EXPECT_EQ(seen.name, QString::fromLatin1(GetParam().opens));
    EXPECT_TRUE(seen.main_hidden);
    EXPECT_TRUE(back);
}

// The dialog a button opens shows its message boxes and file dialogs where the main window's
// go, as the main window has them from the application.
TEST_P(main_window_button, gives_its_dialog_its_message_boxes_and_file_dialogs) {
    CHalvikDlg d;
    message_recorder recorder(d.services());
    file_dialog_script files(d.services(), {QStringLiteral("/tmp/отчет.pdf")});
    bool opened = false;
    run_modal(d, [&] {
        // record_next_window would close the dialog straight away; here the file must be picked
        // and the message shown first, while the dialog is still open.
        soon(d, [&] {
            if (auto* top = dynamic_cast<transfer_dialog*>(QApplication::activeModalWidget())) {
                opened = true;
                top->pick_file();
                top->MessageBox(QStringLiteral("текст"), QStringLiteral("грешка"));
            }
            // Sent even when the window on top is not a transfer_dialog, so that an unexpected
            // window cannot keep the click below from returning.
            if (QWidget* top = QApplication::activeModalWidget())
                QTest::keyClick(top, Qt::Key_Escape);
        });
        click(d.GetDlgItem(GetParam().id));
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(files.asked.size(), 1u);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("текст"));
    EXPECT_EQ(recorder.messages[0].caption, QStringLiteral("грешка"));
}

INSTANTIATE_TEST_SUITE_P(buttons, main_window_button,
                         testing::Values(button_case{idc_send, "send_file"},
                                         button_case{idc_receive, "receive_file"}));

TEST(main_window, the_window_menu_opens_the_about_box) {
    CHalvikDlg d;
    opened_window seen;
    bool back = false;
    run_modal(d, [&] {
        // Through the window, as a real click comes, so that Qt makes the context-menu event.
        QTest::mouseClick(d.windowHandle(), Qt::RightButton, {}, QPoint(2, 2));
        QMenu& menu = d.GetSystemMenu(false)->menu();
        ASSERT_TRUE(menu.isVisible());
        // Armed only once the menu is open, so that the next modal window on top is the one its
        // item opens.
        record_next_window(d, seen);
        // actionGeometry is in the menu's own coordinates, so the click goes to the menu and not
        // to the main window.
        QTest::mouseClick(&menu, Qt::LeftButton, {},
                          menu.actionGeometry(d.GetSystemMenu(false)->item(idm_about)).center());
        back = d.isVisible();
    });
    EXPECT_EQ(seen.name, QStringLiteral("CAboutDlg"));
    EXPECT_TRUE(seen.main_hidden);
    EXPECT_EQ(seen.about_text, QStringLiteral("Име: Halvik developers\nЕлектронна поща: няма"));
    EXPECT_TRUE(back);
}

struct command_case {
    unsigned id;
    bool opens_about;
};

void PrintTo(const command_case& c, std::ostream* os) {
    *os << "id " << c.id;
}

class system_command : public testing::TestWithParam<command_case> {};

// The cases sit on both edges of the range: 16 and 31 open the box, 15 and 32 do not. 0xF010 has
// the low byte of 16 but other high bits, so looking at the low byte alone would fail.
TEST_P(system_command, opens_the_about_box_for_16_to_31) {
    CHalvikDlg d;
    opened_window seen;
    run_modal(d, [&] {
        record_next_window(d, seen);
        d.OnSysCommand(GetParam().id, 0);
    });
    // Checks both directions at once: where nothing opened, name is empty and the comparison gives
    // false.
    EXPECT_EQ(seen.name == QStringLiteral("CAboutDlg"), GetParam().opens_about);
}

INSTANTIATE_TEST_SUITE_P(ids, system_command,
                         testing::Values(command_case{16, true}, command_case{17, true},
                                         command_case{24, true}, command_case{31, true},
                                         command_case{0, false}, command_case{15, false},
                                         command_case{32, false}, command_case{0xF010, false}));

TEST(main_window, platform_commands_keep_their_meaning) {
    CHalvikDlg d;
    bool closed = false;
    const int result = run_modal(d, [&] {
        d.OnSysCommand(SC_MINIMIZE, 0);
        EXPECT_TRUE(d.isMinimized());
        d.showNormal();
        d.OnSysCommand(SC_CLOSE, 0);
        // Read inside the body, because run_modal closes a dialog left open and a later check
        // would pass whatever SC_CLOSE did.
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(main_window, esc_closes_it) {
    CHalvikDlg d;
    bool closed = false;
    run_modal(d, [&] {
        // Goes to the focused button rather than the dialog, as a real key press would, and has to
        // reach the dialog from there.
        QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
}

TEST(main_window, enter_presses_the_focused_button) {
    CHalvikDlg d;
    message_recorder no_boxes(d.services());
    opened_window seen;
    run_modal(d, [&] {
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        // Focus must have left the receive button first; otherwise Enter could not show that it
        // follows the focus.
        ASSERT_EQ(d.focusWidget(), d.GetDlgItem(idc_send));
        record_next_window(d, seen);
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(seen.name, QStringLiteral("send_file"));
}

TEST(about_box, enter_and_esc_close_it) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A new box for each key, as the first key has already closed the earlier one.
        CAboutDlg about;
        bool closed = false;
        run_modal(about, [&] {
            EXPECT_EQ(about.windowTitle(), QStringLiteral("about Halvik"));
            QTest::keyClick(&about, key);
            closed = !about.isVisible();
        });
        EXPECT_TRUE(closed) << key;
    }
}

struct centre_case {
    int client, icon, expected;
};

void PrintTo(const centre_case& c, std::ostream* os) {
    *os << "client " << c.client << ", icon " << c.icon;
}

class icon_centre : public testing::TestWithParam<centre_case> {};

// The expected values fit (client - icon + 1) / 2 in integer division: 33 and 32 give 2 / 2 = 1,
// 101 and 32 give 70 / 2 = 35. Client 0 tells the rounding apart: -31 / 2 is -15 when truncated,
// but would be -16 when rounded down.
TEST_P(icon_centre, truncates_toward_zero) {
    EXPECT_EQ(centred_icon_offset(GetParam().client, GetParam().icon), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(cases, icon_centre,
                         testing::Values(centre_case{33, 32, 1}, centre_case{30, 32, 0},
                                         centre_case{32, 32, 0}, centre_case{31, 32, 0},
                                         centre_case{29, 32, -1}, centre_case{0, 32, -15},
                                         centre_case{100, 32, 34}, centre_case{101, 32, 35}));

}  // namespace
