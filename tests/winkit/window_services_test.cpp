// The kit with a template of its own user's: a dialog's message boxes go to the services it
// holds, and its window menu has the items its template's styles give, each sent to the
// dialog's OnSysCommand.
#include <gtest/gtest.h>
#include <QAction>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "winkit/dialog.h"
#include "winkit/window_menu.h"

namespace {

// At namespace scope, so the controls outlive the templates and dialogs built from them in the
// tests.
constexpr std::array controls{
    control_template{control_kind::push_button, 1, u"&добре", 7, 7, 50, 14,
                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    control_template{control_kind::static_text, 1010, u"текст", 7, 24, 50, 8,
                     WS_CHILD | WS_VISIBLE | SS_NOTIFY},
};

// The caption and popup bits are fixed and the caller adds only the style under test, so cases
// differ in nothing else.
dialog_template test_template(std::uint32_t style) {
    return dialog_template{900, u"проба",        64, 40,  WS_POPUP | WS_CAPTION | style,
                           0,   u"MS Shell Dlg", 8,  400, controls};
}

struct shown {
    QWidget* owner;
    QString caption;
    QString text;
};

TEST(dialog_services, take_the_dialogs_message_boxes) {
    const dialog_template layout = test_template(WS_SYSMENU);
    // Two dialogs from one template show that services belong to a dialog: a sink shared between
    // them would put the box in the wrong list.
    CDialog d(layout), other(layout);
    std::vector<shown> boxes, others;
    // Replacing the sink means that no modal window opens, so the call below returns at once and
    // needs no timer to close anything.
    d.services().message_box = [&](QWidget* owner, const QString& caption, const QString& text) {
        boxes.push_back({owner, caption, text});
    };
    other.services().message_box = [&](QWidget* owner, const QString& caption,
                                       const QString& text) {
        others.push_back({owner, caption, text});
    };
    // MessageBox takes the text first, while the sink receives the caption first. The two strings
    // differ so that a swap on the way would show.
    d.MessageBox(QStringLiteral("текст"), QStringLiteral("грешка"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, &d);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("грешка"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("текст"));
    EXPECT_TRUE(others.empty());
}

// The override records the id and does not call the base class, so triggering the close item
// leaves the dialog as it is and the loop over the menu can go on.
class recording_dialog : public CDialog {
  public:
    using CDialog::CDialog;
    void OnSysCommand(unsigned id, long param) override {
        commands.push_back(id);
        (void)param;
    }
    std::vector<unsigned> commands;
};

struct menu_case {
    const char* name;
    std::uint32_t style;
    QStringList items;
    std::vector<unsigned> ids;
};

void PrintTo(const menu_case& c, std::ostream* os) {
    *os << c.name;
}

class window_menu_of_style : public testing::TestWithParam<menu_case> {};

TEST_P(window_menu_of_style, has_its_items_and_sends_their_ids) {
    const dialog_template layout = test_template(GetParam().style);
    recording_dialog d(layout);
    // Expected to be a menu even when the style gives no items, since the "none" case also appends
    // to it.
    CMenu* menu = d.GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    // Added after the menu's own items, to show that they come last and that their ids take the
    // same way to OnSysCommand.
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x0010, QStringLiteral("&Повече..."));
    QStringList items;
    for (QAction* action : menu->menu().actions()) {
        items << action->text();
        // trigger() calls its receivers directly, so the ids are in commands, in menu order, by
        // the time the loop ends. A separator has no command to send.
        if (!action->isSeparator()) action->trigger();
    }
    QStringList expected = GetParam().items;
    // The empty string stands for the separator. For "minimize_and_close" this gives four texts
    // but three ids: SC_MINIMIZE, SC_CLOSE and 0x0010.
    expected << QString() << QStringLiteral("&Повече...");
    EXPECT_EQ(items, expected);
    std::vector<unsigned> ids = GetParam().ids;
    ids.push_back(0x0010);
    EXPECT_EQ(d.commands, ids);
}

// With style 0 the menu's own part is empty, so what remains is the separator and the appended
// item, and 0x0010 is the sole id recorded.
INSTANTIATE_TEST_SUITE_P(
    styles, window_menu_of_style,
    testing::Values(menu_case{"close_only", WS_SYSMENU, {QStringLiteral("&Затваряне")}, {SC_CLOSE}},
                    menu_case{"minimize_and_close",
                              WS_SYSMENU | WS_MINIMIZEBOX,
                              {QStringLiteral("&Минимизиране"), QStringLiteral("&Затваряне")},
                              {SC_MINIMIZE, SC_CLOSE}},
                    menu_case{"none", 0, {}, {}}),
    [](const testing::TestParamInfo<menu_case>& info) { return info.param.name; });

}  // namespace
