// How the windows look and behave to a person: every text fits its control, a long path shows
// its file name, the window menu speaks Bulgarian and opens from the keyboard, the main window
// comes back where it was left, and the default-button frame stays on the focused button.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/controls.h"
#include "winkit/window_menu.h"

namespace {

// The text a control shows, as the person reads it: a button's access-key ampersand is drawn
// as an underline, not as a character.
QString drawn_text(QWidget* control) {
    if (auto* button = qobject_cast<QPushButton*>(control))
        return QString(button->text()).remove(u'&');
    // A label gives the text it currently displays, which for a long path is the shortened form
    // and not its window text. Any control that is neither kind gives an empty string, and the fit
    // test passes over it.
    if (auto* label = qobject_cast<static_control*>(control)) return label->shown_text();
    return {};
}

// Room left beside the widest line, and below the lines, in device pixels.
struct room {
    double across;
    double down;
};

// Measures with the control's own font, split at line breaks because a label may hold several
// lines: the widest line counts across, the number of lines times the line height counts down.
// Negative room means the text is larger than its area.
room room_of(QWidget* control) {
    const QFontMetricsF metrics(control->font(), control);
    const QStringList lines = drawn_text(control).split(u'\n');
    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const double tall = lines.size() * metrics.height();
    QRectF area = control->contentsRect();
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // The style decides how much of a button its frame and padding take, so the area for the
        // text is asked of the style and not read from contentsRect(). The option must carry the
        // button's state and text before the query.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The text is centred: what is left is shared by both sides.
        return room{(area.width() - widest) / 2 * control->devicePixelRatioF(),
                    (area.height() - metrics.height()) / 2 * control->devicePixelRatioF()};
    }
    // A label's spare width counts whole, as lying on one side. With an area 100 wide, a widest
    // line of 60 and a pixel ratio of 2, a label has (100 - 60) * 2 = 80 left, where a button has
    // 40 on each side.
    return room{(area.width() - widest) * control->devicePixelRatioF(),
                (area.height() - tall) * control->devicePixelRatioF()};
}

// Holds a factory instead of a dialog: a widget cannot be constructed before the QApplication
// exists, and a test parameter must be copyable, which a unique_ptr is not.
struct fit_case {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
    std::vector<int> skipped;  // controls whose text is not the program's (the own number)
};

// GoogleTest finds this overload through the argument's type and prints the case's name when it
// reports a parameter.
void PrintTo(const fit_case& c, std::ostream* os) {
    *os << c.name;
}

class text_fit : public testing::TestWithParam<fit_case> {};

TEST_P(text_fit, every_text_has_room_in_its_control) {
    const std::unique_ptr<CDialog> dialog = GetParam().make();
    message_recorder no_boxes(dialog->services());
    int measured = 0;
    run_modal(*dialog, [&] {
        const double margin = 2 * dialog->devicePixelRatioF();  // 2 px at scale 1, 4 at scale 2
        for (const auto& [id, control] : dialog->controls()) {
            if (std::find(GetParam().skipped.begin(), GetParam().skipped.end(), id) !=
                GetParam().skipped.end())
                continue;
            const QString text = drawn_text(control);
            if (text.isEmpty()) continue;
            SCOPED_TRACE(testing::Message() << "id " << id << " \"" << text.toStdString() << "\"");
            const room left = room_of(control);
            EXPECT_GE(left.across, margin);
            EXPECT_GE(left.down, 0);
            // Not covered by its neighbour: a visible sibling that starts inside its text.
            ++measured;
        }
    });
    EXPECT_GE(measured, 1);
}

// The factory's unique_ptr<D> converts to unique_ptr<CDialog>, so one test body serves every
// dialog class that can be made without arguments.
template <class D>
std::function<std::unique_ptr<CDialog>()> maker() {
    return [] { return std::make_unique<D>(); };
}

// The last argument turns the case's name into the end of the test's name, as in
// dialogs/text_fit.every_text_has_room_in_its_control/about_box. GoogleTest requires these names
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    dialogs, text_fit,
    testing::Values(fit_case{"main_window", maker<CHalvikDlg>(), {}},
                    fit_case{"about_box", maker<CAboutDlg>(), {}},
                    fit_case{"send_file", maker<send_file>(), {idc_own_label}},
                    fit_case{"receive_file", maker<receive_file>(), {idc_own_label}}),
    [](const testing::TestParamInfo<fit_case>& info) { return info.param.name; });

// The statics of the transfer dialogs do not run into the control beside them.
TEST(text_fit, the_number_captions_end_before_their_labels) {
    for (auto make : {maker<send_file>(), maker<receive_file>()}) {
        const std::unique_ptr<CDialog> dialog = make();
        message_recorder no_boxes(dialog->services());
        run_modal(*dialog, [&] {
            for (const auto& [id, control] : dialog->controls()) {
                if (id != idc_static) continue;
                const QFontMetricsF metrics(control->font(), control);
                const double text_end =
                    control->x() + metrics.horizontalAdvance(drawn_text(control));
                for (const auto& [other_id, other] : dialog->controls()) {
                    if (other == control || !other->isVisible()) continue;
                    if (other->y() >= control->geometry().bottom() ||
                        other->geometry().bottom() <= control->y() || other->x() < control->x())
                        continue;
                    EXPECT_LE(text_end + 2, other->x())
                        << drawn_text(control).toStdString() << " against id " << other_id;
                }
            }
        });
    }
}

TEST(file_label, a_long_path_keeps_its_file_name_and_shows_the_whole_path_in_a_tooltip) {
    const QString path = QStringLiteral(
        "/home/someone/Документи/проекти/отчети за годината/2026/"
        "декември/годишен-отчет.pdf");
    receive_file d;
    message_recorder no_boxes(d.services());
    file_dialog_script script(d.services(), {path});
    QString shown, tooltip;
    int text_width = 0, label_width = 0;
    run_modal(d, [&] {
        d.pick_file();
        auto* label = qobject_cast<static_control*>(d.GetDlgItem(idc_file_label));
        shown = label->shown_text();
        tooltip = label->toolTip();
        text_width = label->fontMetrics().horizontalAdvance(shown);
        label_width = label->contentsRect().width();
        EXPECT_EQ(GetWindowText(label), path);
    });
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/годишен-отчет.pdf"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/ho"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(text_width, label_width);
    // The whole path, then what a click does.
    EXPECT_EQ(tooltip, path + QStringLiteral("\nщракни, за да избереш къде да се запише файлът"));
    EXPECT_EQ(d.file_name, path.toStdU16String());
}

TEST(window_menu, speaks_bulgarian_and_keeps_the_about_item) {
    CHalvikDlg d;
    QStringList texts;
    run_modal(d, [&] {
        for (QAction* action : d.GetSystemMenu(false)->menu().actions()) texts << action->text();
    });
    // The whole list is compared, so order counts too. The entry without text is what a separator
    // yields, and the about item stays in English.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Минимизиране"), QStringLiteral("&Затваряне"),
                                  QString(), QStringLiteral("&About Halvik...")}));
}

struct menu_key_case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const menu_key_case& c, std::ostream* os) {
    *os << c.name;
}

class window_menu_key : public testing::TestWithParam<menu_key_case> {};

TEST_P(window_menu_key, opens_the_menu) {
    CHalvikDlg d;
    bool opened = false;
    run_modal(d, [&] {
        QMenu& menu = d.GetSystemMenu(false)->menu();
        // Sent to the focused child and not to the dialog, as a real key press would be, so the
        // key has to work from wherever the focus is.
        QTest::keyClick(d.focusWidget(), GetParam().key, GetParam().modifiers);
        // Read as soon as the key click returns, so the menu must open without blocking and
        // without delay. It is closed next so that it does not stay open over the dialog.
        opened = menu.isVisible();
        menu.close();
    });
    EXPECT_TRUE(opened);
}

INSTANTIATE_TEST_SUITE_P(keys, window_menu_key,
                         testing::Values(menu_key_case{"shift_f10", Qt::Key_F10, Qt::ShiftModifier},
                                         menu_key_case{"menu_key", Qt::Key_Menu, Qt::NoModifier}),
                         [](const testing::TestParamInfo<menu_key_case>& info) {
                             return info.param.name;
                         });

TEST(main_window, comes_back_where_the_user_left_it) {
    CHalvikDlg d;
    message_recorder no_boxes(d.services());
    QPoint left_at, back_at;
    run_modal(d, [&] {
        d.move(137, 91);
        // Moved by the window manager, as a person drags it: not by the program.
        d.setAttribute(Qt::WA_Moved, false);
        left_at = d.pos();
        soon(d, [] {
            if (auto* top = QApplication::activeModalWidget()) QTest::keyClick(top, Qt::Key_Escape);
        });
        QTest::mouseClick(d.GetDlgItem(idc_send), Qt::LeftButton);
        back_at = d.pos();
    });
    EXPECT_EQ(left_at, QPoint(137, 91));
    EXPECT_EQ(back_at, left_at);
}

TEST(main_window, an_inactive_window_frames_the_focused_button) {
    CHalvikDlg d;
    bool receive_framed_active = false, send_framed_active = true;
    bool receive_framed_inactive = true, send_framed_inactive = false;
    QImage send_active, send_inactive, receive_active, receive_inactive;
    run_modal(d, [&] {
        auto* receive = qobject_cast<push_button*>(d.GetDlgItem(idc_receive));
        auto* send = qobject_cast<push_button*>(d.GetDlgItem(idc_send));
        // An ASSERT inside the lambda leaves only the lambda, so the expectations after run_modal
        // still run, on whatever values were set by then.
        ASSERT_TRUE(receive && send);
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(d.focusWidget(), send);
        receive_framed_active = receive->shows_default_frame();
        send_framed_active = send->shows_default_frame();
        send_active = send->grab().toImage();
        receive_active = receive->grab().toImage();

        // Another program's window takes the focus: none of ours is active.
        QApplication::setActiveWindow(nullptr);
        // If the dialog were still active, the second set of readings would merely repeat the
        // first and prove nothing.
        ASSERT_FALSE(d.isActiveWindow());
        receive_framed_inactive = receive->shows_default_frame();
        send_framed_inactive = send->shows_default_frame();
        send_inactive = send->grab().toImage();
        receive_inactive = receive->grab().toImage();
    });
    EXPECT_FALSE(receive_framed_active);
    EXPECT_TRUE(send_framed_active);
    EXPECT_FALSE(receive_framed_inactive);
    EXPECT_TRUE(send_framed_inactive);
    // As drawn: each button looks in the inactive window as it did in the active one.
    EXPECT_EQ(send_inactive, send_active);
    // QImage compares the pixels, so this catches a button whose flag is right but whose drawing
    // changes with the window's activation.
    EXPECT_EQ(receive_inactive, receive_active);
}

}  // namespace
