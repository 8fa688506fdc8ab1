// Each template against the dialog built from it: kinds, ids, texts, geometry in pixels from
// dialog units, styles, and the tab order.
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

#include "ids/resource_ids.h"
#include "res/dialog_templates.h"
#include "tests/ui/dialog_test_support.h"
#include "winkit/controls.h"
#include "winkit/dialog.h"

namespace {

// The conversion as the templates define it, in floating point: x * (letters / 52) / 4.
int expected_x(int units, const QFont& font) {
    // The pixel width of all 52 letters in the font, not yet divided, so the average letter width
    // keeps its fraction.
    const int letters = QFontMetrics(font).horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Four horizontal units make one average letter. With letters 385 pixels wide, 172 units are
    // 172 * 7.4038 / 4 = 318.4, so 318; dividing by the integer 52 would cut the average to 7 and
    // give 301.
    return static_cast<int>(std::lround(units * (letters / 52.0) / 4.0));
}

// Eight vertical units make one font height: at a height of 14, 5 units are 8.75 pixels, so 9.
int expected_y(int units, const QFont& font) {
    return static_cast<int>(std::lround(units * QFontMetrics(font).height() / 8.0));
}

// Each cast gives null for a control of another class, so a row passes only with the widget class
// meant for its kind. A value outside the four kinds falls through to false.
bool has_kind(QWidget* control, control_kind kind) {
    switch (kind) {
        case control_kind::push_button:
            return qobject_cast<QPushButton*>(control) != nullptr;
        case control_kind::static_text:
            return qobject_cast<static_control*>(control) != nullptr;
        case control_kind::edit:
            return qobject_cast<edit_control*>(control) != nullptr;
        case control_kind::progress_bar:
            return qobject_cast<QProgressBar*>(control) != nullptr;
    }
    return false;
}

// The parameter is a template id; each test builds its own dialog from it.
class template_test : public testing::TestWithParam<int> {};

TEST_P(template_test, controls_follow_their_rows) {
    CDialog dialog(dialog_template_of(GetParam()));
    const dialog_template& t = dialog.template_data();
    const QFont font = dialog.font();
    ASSERT_EQ(dialog.controls().size(), t.controls.size());

    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const control_template& row = t.controls[i];
        const auto& [id, control] = dialog.controls()[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ", id " << row.id);
        EXPECT_EQ(id, row.id);
        if (row.id != idc_static) {
            EXPECT_EQ(dialog.GetDlgItem(row.id), control);
        }
        EXPECT_TRUE(has_kind(control, row.kind));
        EXPECT_EQ(GetWindowText(control), QString::fromUtf16(row.text));
        EXPECT_EQ(control->geometry(), QRect(expected_x(row.x, font), expected_y(row.y, font),
                                             expected_x(row.cx, font), expected_y(row.cy, font)));
        EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, (row.style & WS_TABSTOP) != 0);
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->isDefault(), (row.style & BS_DEFPUSHBUTTON) != 0);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(edit->isReadOnly(), (row.style & ES_READONLY) != 0);
            EXPECT_EQ(edit->hasFrame(), (row.style & WS_BORDER) != 0);
        }
        if (auto* bar = qobject_cast<QProgressBar*>(control)) {
            EXPECT_FALSE(bar->isTextVisible());
        }
    }
    EXPECT_EQ(dialog.size(), QSize(expected_x(t.cx, font), expected_y(t.cy, font)));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(t.caption));
}

TEST_P(template_test, tab_order_is_template_order) {
    CDialog dialog(dialog_template_of(GetParam()));
    std::vector<QWidget*> tab_stops;
    for (const auto& [id, control] : dialog.controls()) {
        if (control->focusPolicy() & Qt::TabFocus) tab_stops.push_back(control);
    }
    EXPECT_EQ(tab_chain(dialog), tab_stops);
}

INSTANTIATE_TEST_SUITE_P(templates, template_test,
                         testing::Values(idd_about, idd_main, idd_send_file, idd_receive_file));

TEST(templates, frames_follow_their_styles) {
    const CDialog main_window(dialog_template_of(idd_main));
    EXPECT_TRUE(main_window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(main_window.windowFlags() & Qt::WindowType_Mask, Qt::Window);  // own taskbar button
    for (int id : {idd_about, idd_send_file, idd_receive_file}) {
        const CDialog dialog(dialog_template_of(id));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint) << id;
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint) << id;
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << id;  // not resizable
    }
}

}  // namespace
