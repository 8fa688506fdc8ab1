// What a screen reader learns of the windows, through Qt's accessibility interfaces as AT-SPI
// reads them: every control has a name and a description in Bulgarian, with no setting
// needed; a label that acts on a click is a button named with what it shows, and its press
// action is its click.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <functional>
#include <memory>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/about_dlg.h"
#include "ui/halvik_dlg.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

bool has_cyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

bool has_latin_letter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

QString accessible_text(QWidget* control, QAccessible::Text kind) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(kind) : QString();
}

struct window_case {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
};

void PrintTo(const window_case& c, std::ostream* os) {
    *os << c.name;
}

class accessible_controls : public testing::TestWithParam<window_case> {};

TEST_P(accessible_controls, have_a_bulgarian_name_and_description) {
    const std::unique_ptr<CDialog> dialog = GetParam().make();
    message_recorder no_boxes(dialog->services());
    run_modal(*dialog, [&] {
        ASSERT_FALSE(dialog->controls().empty());
        for (const auto& [id, control] : dialog->controls()) {
            const QString name = accessible_text(control, QAccessible::Name);
            const QString description = accessible_text(control, QAccessible::Description);
            SCOPED_TRACE(testing::Message() << "id " << id << " " << name.toStdString() << " / "
                                            << description.toStdString());
            EXPECT_TRUE(has_cyrillic(name));
            EXPECT_TRUE(has_cyrillic(description));
            EXPECT_FALSE(has_latin_letter(description));
            // The description says more than the name.
            EXPECT_NE(description, name);
        }
    });
}

template <class D>
std::function<std::unique_ptr<CDialog>()> maker() {
    return [] { return std::make_unique<D>(); };
}

INSTANTIATE_TEST_SUITE_P(windows, accessible_controls,
                         testing::Values(window_case{"main_window", maker<CHalvikDlg>()},
                                         window_case{"about_box", maker<CAboutDlg>()},
                                         window_case{"send_file", maker<send_file>()},
                                         window_case{"receive_file", maker<receive_file>()}),
                         [](const testing::TestParamInfo<window_case>& info) {
                             return info.param.name;
                         });

TEST(accessible_labels, are_buttons_named_with_what_they_show) {
    send_file d;
    message_recorder no_boxes(d.services());
    file_dialog_script script(d.services(), {QStringLiteral("/tmp/отчет.pdf")});
    run_modal(d, [&] {
        QWidget* number = d.GetDlgItem(idc_recipient_label);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(number);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("номер на получател: въведи"));
        EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("въведи"));

        // A new number, a new name.
        d.open_number_edit();
        SetWindowText(d.GetDlgItem(idc_recipient_number), QStringLiteral("10.0.0.2:40000"));
        d.close_number_edit();
        EXPECT_EQ(face->text(QAccessible::Name),
                  QStringLiteral("номер на получател: 10.0.0.2:40000"));

        // The press action clicks: the file label opens the file dialog.
        QAccessibleInterface* file =
            QAccessible::queryAccessibleInterface(d.GetDlgItem(idc_file_label));
        QAccessibleActionInterface* actions = file->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(file->text(QAccessible::Name), QStringLiteral("файл: /tmp/отчет.pdf"));

        // The captions are text, read as they read.
        for (const auto& [id, control] : d.controls()) {
            if (id != idc_static) continue;
            QAccessibleInterface* caption = QAccessible::queryAccessibleInterface(control);
            EXPECT_EQ(caption->role(), QAccessible::StaticText);
            EXPECT_EQ(caption->text(QAccessible::Name), GetWindowText(control));
        }

        // While a run has it disabled, a label offers no press.
        d.enable_control(idc_file_label, false);
        EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(script.asked.size(), 1u);
        d.enable_control(idc_file_label, true);
    });
}

}  // namespace
