// With [window] keyboard=true in the settings, a transfer is set up from the keyboard alone:
// the labels are tab stops in template order, Enter or Space on one acts as its click, an edit
// that opens takes the focus, and Tab leaves it and so closes it. Without it (or with an
// unusable value) the labels are no tab stops and a click moves no focus.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// What differs between the two dialogs for the tests below: the class, the ids of the other side's
// edit and label, and the member behind that label, returned by reference from the dialog itself.
struct receive_traits {
    using dialog = receive_file;
    static constexpr int peer_edit = idc_sender_number;
    static constexpr int peer_label = idc_sender_label;
    static std::u16string& label(dialog& d) { return d.sender_label; }
};

struct send_traits {
    using dialog = send_file;
    static constexpr int peer_edit = idc_recipient_number;
    static constexpr int peer_label = idc_recipient_label;
    static std::u16string& label(dialog& d) { return d.recipient_label; }
};

const QString organisation = QStringLiteral("Local AppWizard-Generated Applications");

template <class T>
class keyboard_mode : public testing::Test {
  protected:
    // The variable must point at the test's own folder before a dialog is made, so the tests write
    // the settings first and construct the dialog after.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        ASSERT_TRUE(QDir(folder.path()).mkpath(organisation));
    }
    // A variable that was unset comes back as an empty one, which the XDG rules treat alike.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_home_before); }

    // Replaces the whole file, which the last test relies on as it writes three times. The file is
    // closed on return, so a dialog made next finds the complete text. A failed ASSERT leaves just
    // this helper; the test goes on.
    void write_settings(const QByteArray& text) {
        QFile file(folder.path() + "/" + organisation + "/halvik.conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    const QByteArray config_home_before = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir folder;
    // A member of the fixture, so it outlives the dialogs, which are local to the test bodies.
    message_recorder recorder;
};

using both_dialogs = testing::Types<receive_traits, send_traits>;
TYPED_TEST_SUITE(keyboard_mode, both_dialogs);

// Sends the key to the control that has the focus at that moment, so a row of presses follows the
// focus as it moves. The dialog must have a focus widget.
void press(CDialog& d, Qt::Key key) {
    QTest::keyClick(d.focusWidget(), key);
}

TYPED_TEST(keyboard_mode, makes_the_labels_tab_stops_in_template_order) {
    this->write_settings("[window]\nkeyboard=true\n");
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        EXPECT_EQ(
            tab_chain(d),
            (std::vector<QWidget*>{d.GetDlgItem(IDOK), d.GetDlgItem(IDCANCEL),
                                   d.GetDlgItem(TypeParam::peer_edit), d.GetDlgItem(idc_file_label),
                                   d.GetDlgItem(TypeParam::peer_label),
                                   d.GetDlgItem(idc_own_number), d.GetDlgItem(idc_own_label)}));
        // Tab passes over the hidden edits.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        // The chain above has seven controls but the walk has five stops, as the two edits are
        // hidden. It starts on OK and goes round to OK again.
        const int visited[] = {IDCANCEL, idc_file_label, TypeParam::peer_label, idc_own_label,
                               IDOK};
        for (int id : visited) {
            press(d, Qt::Key_Tab);
            EXPECT_EQ(d.focusWidget(), d.GetDlgItem(id)) << id;
        }
    });
}

TYPED_TEST(keyboard_mode, enter_and_space_on_the_file_label_open_the_file_dialog) {
    this->write_settings("[window]\nkeyboard=true\n");
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    // One answer for each key: Return takes the first, Space the second, and the label's text
    // shows which was taken.
    file_dialog_script script(d.services(),
                              {QStringLiteral("/tmp/първи"), QStringLiteral("/tmp/втори")});
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(idc_file_label);
        label->setFocus(Qt::TabFocusReason);
        press(d, Qt::Key_Return);
        EXPECT_EQ(GetWindowText(label), QStringLiteral("/tmp/първи"));
        press(d, Qt::Key_Space);
        EXPECT_EQ(GetWindowText(label), QStringLiteral("/tmp/втори"));
        EXPECT_EQ(d.focusWidget(), label);
    });
    EXPECT_EQ(script.asked.size(), 2u);
    // Enter on the label is its click, not OK's.
    EXPECT_TRUE(this->recorder.messages.empty());
}

TYPED_TEST(keyboard_mode, a_number_is_typed_without_the_mouse) {
    this->write_settings("[window]\nkeyboard=true\n");
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(TypeParam::peer_label);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(TypeParam::peer_edit));
        press(d, Qt::Key_Tab);  // Cancel
        press(d, Qt::Key_Tab);  // the file label
        press(d, Qt::Key_Tab);  // the number label
        ASSERT_EQ(d.focusWidget(), label);
        press(d, Qt::Key_Return);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_FALSE(label->isVisible());
        ASSERT_EQ(d.focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("10.0.0.2:40000"));
        // Losing the focus closes the edit: its text goes to the label and to the member behind
        // it, both checked below.
        press(d, Qt::Key_Tab);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(GetWindowText(label), QStringLiteral("10.0.0.2:40000"));
        EXPECT_EQ(TypeParam::label(d), u"10.0.0.2:40000");
        // Tab went on from the edit to the control after it in template order.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(idc_file_label));

        // Shift+Tab leaves the edit too, and so closes it.
        label->setFocus(Qt::TabFocusReason);
        press(d, Qt::Key_Space);
        ASSERT_EQ(d.focusWidget(), edit);
        // In the chain the edit stands between Cancel and the file label, so Shift+Tab reaches
        // Cancel where Tab reached the file label.
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDCANCEL));
    });
}

TYPED_TEST(keyboard_mode, the_own_number_opens_for_copying_and_closes_with_tab) {
    this->write_settings("[window]\nkeyboard=true\n");
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(idc_own_label);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(idc_own_number));
        const QString number = GetWindowText(label);
        label->setFocus(Qt::TabFocusReason);
        // Key_Enter is the keypad's key; the tests above use Key_Return, the main one.
        press(d, Qt::Key_Enter);
        ASSERT_EQ(d.focusWidget(), edit);
        EXPECT_EQ(edit->text(), number);
        // After the own number's edit come its label and then, round the end, OK. The focus is
        // expected on OK, not on the label that the edit stands in for.
        press(d, Qt::Key_Tab);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(GetWindowText(label), number);
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
    });
}

// In this mode the mouse gives the focus too; the last test shows the same click leaving it on OK
// without the setting.
TYPED_TEST(keyboard_mode, a_click_opens_an_edit_with_the_focus) {
    this->write_settings("[window]\nkeyboard=true\n");
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        QTest::mouseClick(d.GetDlgItem(TypeParam::peer_label), Qt::LeftButton);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(TypeParam::peer_edit));
        EXPECT_EQ(d.focusWidget(), edit);
        // What a person types goes into it.
        QTest::keyClicks(edit, QStringLiteral("1.2.3.4:5"));
        EXPECT_EQ(edit->text(), QStringLiteral("1.2.3.4:5"));
    });
}

// Three files: an empty one, an explicit false, and a word that is no truth value. Each must give
// the same four stops: the labels are missing from the chain, while the edits, though hidden, stay
// in it.
TYPED_TEST(keyboard_mode, is_off_without_the_setting_or_with_an_unusable_value) {
    for (const QByteArray& settings : {QByteArray(), QByteArray("[window]\nkeyboard=false\n"),
                                       QByteArray("[window]\nkeyboard=perhaps\n")}) {
        SCOPED_TRACE(settings.toStdString());
        this->write_settings(settings);
        typename TypeParam::dialog d;
        this->recorder.record(d.services());
        run_modal(d, [&] {
            EXPECT_EQ(tab_chain(d),
                      (std::vector<QWidget*>{d.GetDlgItem(IDOK), d.GetDlgItem(IDCANCEL),
                                             d.GetDlgItem(TypeParam::peer_edit),
                                             d.GetDlgItem(idc_own_number)}));
            // The edit opens all the same; what the setting changes is where the focus goes, and
            // here it stays on OK.
            QTest::mouseClick(d.GetDlgItem(TypeParam::peer_label), Qt::LeftButton);
            EXPECT_TRUE(d.GetDlgItem(TypeParam::peer_edit)->isVisible());
            EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        });
    }
}

}  // namespace
