// The two transfer dialogs, opened for real and worked with mouse clicks, keys and focus
// changes.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/peer_number.h"
#include "ids/resource_ids.h"
#include "platform/socket.h"
#include "tests/ui/descriptor_limit.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// Gives the points where the two dialogs differ the same names in both traits, so that one test
// body compiles for either. A member added to one must be added to the other.
struct receive_traits {
    using dialog = receive_file;
    static constexpr int peer_edit = idc_sender_number;
    static constexpr int peer_label = idc_sender_label;
    static constexpr file_dialog_kind file_dialog = file_dialog_kind::save;
    static constexpr const char16_t* placeholder = u"запази";
    // Seen only when no socket could be created at start up; otherwise the label shows the
    // socket's number. The sending dialog has a different text here.
    static constexpr const char16_t* initial_own_label = u"";
    static constexpr const char16_t* number_caption = u"номер на изпращач:";
    static constexpr const char16_t* caption = u"приеми файл";
    // Returns a reference to the dialog's own member, so each call in a test reads its present
    // value, whatever the member is called in that dialog.
    static std::u16string& peer(dialog& d) { return d.sender_number; }
    static std::u16string& label(dialog& d) { return d.sender_label; }
};

// Has the same members as receive_traits, with the values of the sending dialog: it asks for a
// file to open, not one to save, and its peer is the recipient.
struct send_traits {
    using dialog = send_file;
    static constexpr int peer_edit = idc_recipient_number;
    static constexpr int peer_label = idc_recipient_label;
    static constexpr file_dialog_kind file_dialog = file_dialog_kind::open;
    static constexpr const char16_t* placeholder = u"отвори";
    static constexpr const char16_t* initial_own_label = u"undefined";
    static constexpr const char16_t* number_caption = u"номер на получател:";
    static constexpr const char16_t* caption = u"изпрати файл";
    static std::u16string& peer(dialog& d) { return d.recipient_number; }
    static std::u16string& label(dialog& d) { return d.recipient_label; }
};

// This overload takes the zero-terminated literals of the traits, the next one the strings held by
// the dialogs. Both are UTF-16 already, so the Cyrillic text passes through unchanged.
QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}
QString q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString text_of(CDialog& d, int id) {
    return GetWindowText(d.GetDlgItem(id));
}

// The events are delivered before this returns, so a test can check the result on the very next
// line.
void click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton);
}

// Gives the edit the focus as a user does, by clicking into it.
void click_into(QWidget* edit) {
    // The focus has to arrive for real, because the edits close when they lose it. A failed ASSERT
    // leaves only this helper; the test that called it goes on.
    click(edit);
    ASSERT_TRUE(edit->hasFocus());
}

// Leaves the focused control with Tab.
void press_tab(CDialog& d) {
    // The key goes to whichever control of the dialog has the focus, so click_into must come first
    // when an edit is to be left.
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
}

// Works out the expected number from the live socket, not from the dialog's members, so that the
// tests compare two separate sources.
std::u16string shown_number(const CSocket& socket) {
    socket_end end;
    EXPECT_TRUE(local_number(socket, end));
    return format_peer_number(end);
}

template <class T>
class transfer_dialog_test : public testing::Test {
  protected:
    using dialog_type = typename T::dialog;
    // Belongs to the fixture and so outlives the dialog, which is a local of each test body. It is
    // reached through this-> because the base class depends on the template parameter.
    message_recorder recorder;
};

using both_dialogs = testing::Types<receive_traits, send_traits>;
// Every TYPED_TEST below runs once for each dialog.
TYPED_TEST_SUITE(transfer_dialog_test, both_dialogs);

TYPED_TEST(transfer_dialog_test, opens_with_a_socket_and_shows_its_own_number) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    // The checks run inside the body, while the dialog is open, since closing it frees the socket.
    // A failed ASSERT in there leaves the lambda and not the test.
    run_modal(d, [&] {
        ASSERT_NE(d.socket(), nullptr);
        ASSERT_NE(d.socket()->handle(), INVALID_SOCKET);
        const std::u16string number = shown_number(*d.socket());
        EXPECT_EQ(d.own_number, number);
        EXPECT_EQ(d.own_label, number);
        EXPECT_EQ(text_of(d, idc_own_label), q(number));
        EXPECT_EQ(text_of(d, idc_own_number), q(number));
    });
    EXPECT_TRUE(this->recorder.messages.empty());
}

TYPED_TEST(transfer_dialog_test, controls_after_start_up) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        EXPECT_EQ(d.windowTitle(), q(TypeParam::caption));
        EXPECT_EQ(text_of(d, IDOK), QStringLiteral("&добре"));
        EXPECT_EQ(text_of(d, IDCANCEL), QStringLiteral("&отказ"));
        EXPECT_EQ(text_of(d, idc_file_label), q(TypeParam::placeholder));
        EXPECT_EQ(text_of(d, TypeParam::peer_label), QStringLiteral("въведи"));
        EXPECT_EQ(text_of(d, TypeParam::peer_edit), QString());

        QStringList statics;
        // The captions share the id idc_static, so GetDlgItem could not tell them apart. They are
        // collected from controls() and compared in the order it gives.
        for (const auto& [id, control] : d.controls())
            if (id == idc_static) statics << GetWindowText(control);
        EXPECT_EQ(statics, (QStringList{QStringLiteral("файл:"), q(TypeParam::number_caption),
                                        QStringLiteral("твоят номер:")}));

        for (const auto& [id, control] : d.controls()) {
            SCOPED_TRACE(id);
            // The two number edits start hidden, with their labels shown in the same role; a click
            // on a label brings its edit up.
            const bool hidden = id == TypeParam::peer_edit || id == idc_own_number;
            EXPECT_EQ(control->isVisible(), !hidden);
            EXPECT_TRUE(control->isEnabled());
        }
        EXPECT_TRUE(qobject_cast<QLineEdit*>(d.GetDlgItem(idc_own_number))->isReadOnly());
        EXPECT_FALSE(qobject_cast<QLineEdit*>(d.GetDlgItem(TypeParam::peer_edit))->isReadOnly());

        auto* bar = qobject_cast<QProgressBar*>(d.GetDlgItem(idc_progress));
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(bar->isTextVisible());
    });
}

TYPED_TEST(transfer_dialog_test, tab_order_and_first_focus) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        // The chain includes the hidden edits, although Tab does not stop at them until they are
        // shown.
        EXPECT_EQ(tab_chain(d), (std::vector<QWidget*>{d.GetDlgItem(IDOK), d.GetDlgItem(IDCANCEL),
                                                       d.GetDlgItem(TypeParam::peer_edit),
                                                       d.GetDlgItem(idc_own_number)}));
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        // The hidden edits are passed over.
        press_tab(d);
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDCANCEL));
        press_tab(d);
        // The second Tab passes both hidden edits and wraps round from Cancel to OK.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
    });
}

TYPED_TEST(transfer_dialog_test, leaving_the_number_edit_empty_keeps_the_label) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(TypeParam::peer_label);
        QWidget* edit = d.GetDlgItem(TypeParam::peer_edit);
        click(label);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_FALSE(label->isVisible());
        // Showing the edit leaves the focus on OK, so the edit has to be clicked as well before
        // Tab can leave it.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));  // the click does not move the focus

        click_into(edit);
        press_tab(d);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(GetWindowText(label), QStringLiteral("въведи"));
        // The label's prompt is display text only and never becomes the peer's number.
        EXPECT_TRUE(TypeParam::peer(d).empty());
    });
}

TYPED_TEST(transfer_dialog_test, a_typed_number_replaces_the_label_until_another_is_typed) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(TypeParam::peer_label);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(TypeParam::peer_edit));
        click(label);
        click_into(edit);
        QTest::keyClicks(edit, QStringLiteral("127.0.0.1:5000"));
        press_tab(d);
        EXPECT_EQ(GetWindowText(label), QStringLiteral("127.0.0.1:5000"));
        EXPECT_EQ(TypeParam::peer(d), u"127.0.0.1:5000");
        EXPECT_EQ(TypeParam::label(d), u"127.0.0.1:5000");

        // Open again: the edit shows the number; emptied and left, the label keeps it.
        click(label);
        EXPECT_EQ(edit->text(), QStringLiteral("127.0.0.1:5000"));
        click_into(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        press_tab(d);
        EXPECT_EQ(GetWindowText(label), QStringLiteral("127.0.0.1:5000"));
        EXPECT_TRUE(TypeParam::peer(d).empty());

        // Another number replaces it.
        click(label);
        click_into(edit);
        // The edit was left empty above, so the typed text stands alone and nothing has to be
        // selected first.
        QTest::keyClicks(edit, QStringLiteral("host:77"));
        press_tab(d);
        EXPECT_EQ(GetWindowText(label), QStringLiteral("host:77"));
    });
}

TYPED_TEST(transfer_dialog_test, the_own_number_can_be_looked_at_but_not_changed) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        const std::u16string number = d.own_number;
        QWidget* label = d.GetDlgItem(idc_own_label);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(idc_own_number));
        click(label);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(edit->text(), q(number));

        click_into(edit);
        QTest::keyClicks(edit, QStringLiteral("999"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Both typing and Backspace must leave the text alone, as the edit is read-only yet still
        // takes the focus.
        EXPECT_EQ(edit->text(), q(number));
        press_tab(d);
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(GetWindowText(label), q(number));
        EXPECT_EQ(d.own_number, number);
        EXPECT_EQ(d.own_label, number);
    });
}

// A path of exactly this many bytes in UTF-8: names of 127 two-byte letters (254 bytes), then
// one of plain letters for the rest.
QString path_of_bytes(int bytes) {
    // Each turn of the loop adds a slash and 254 bytes, 255 in all, while more than 256 are still
    // to come. For 4095 that is 16 turns or 4080 bytes, leaving 15: a slash and 14 plain letters.
    // The last name therefore has at most 255 bytes, so only the length of the whole path can be
    // at fault.
    QString path;
    while (bytes - path.toUtf8().size() > 256) path += u'/' + QString(127, u'я');
    const int rest = bytes - static_cast<int>(path.toUtf8().size());
    if (rest > 0) path += u'/' + QString(rest - 1, u'a');
    return path;
}

TYPED_TEST(transfer_dialog_test, the_file_label_shows_the_last_path_chosen) {
    const QString longest = path_of_bytes(4095);
    const QString too_long = path_of_bytes(4096);
    // 127 two-byte letters and one plain letter make 255 bytes, and 128 two-byte letters make 256.
    // Both names have 128 characters, so a limit counted in characters could not tell them apart.
    const QString longest_name = QStringLiteral("/tmp/") + QString(127, u'я') + u'a';  // 255 bytes
    const QString name_too_long = QStringLiteral("/tmp/") + QString(128, u'я');        // 256 bytes
    // Far beyond the 260 UTF-16 units of the other platform's buffer.
    const QString beyond_max_path =
        QStringLiteral("/tmp/") + QString(250, u'b') + u'/' + QString(250, u'c');
    // Checks the helper first, so that a wrong length is not taken for a fault of the dialog.
    ASSERT_EQ(longest.toUtf8().size(), 4095);
    ASSERT_EQ(too_long.toUtf8().size(), 4096);
    const QString too_long_text =
        QStringLiteral("пътят до файла е твърде дълъг: системата приема най-много 4095 байта");
    const QString name_too_long_text = QStringLiteral(
        "име в пътя до файла е твърде дълго: системата приема най-много 255 байта за едно име");
    // The steps run in order on one open dialog, so each starts from the file the one before left.
    // A refused path or a missing answer keeps the earlier file: after too_long the label still
    // shows second.
    struct step {
        std::optional<QString> answer;
        QString shown;    // the label and file_name afterwards
        QString message;  // told, or empty
    };
    const QString placeholder = q(TypeParam::placeholder);
    const QString first = QStringLiteral("/tmp/first");
    const QString second = QStringLiteral("/tmp/второ");
    const step steps[] = {
        {std::nullopt, placeholder, {}},
        {first, first, {}},
        {std::nullopt, first, {}},
        {second, second, {}},
        {too_long, second, too_long_text},
        {longest, longest, {}},
        {name_too_long, longest, name_too_long_text},
        {longest_name, longest_name, {}},
        {beyond_max_path, beyond_max_path, {}},
    };
    // One answer for each step, in the same order, since each step opens the file dialog once.
    std::deque<std::optional<QString>> answers;
    for (const step& s : steps) answers.push_back(s.answer);
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    // Set before the dialog opens, so that a click on the file label gets a scripted answer and
    // not a real file dialog.
    file_dialog_script script(d.services(), answers);
    run_modal(d, [&] {
        QWidget* label = d.GetDlgItem(idc_file_label);
        for (const step& s : steps) {
            // Cut to 40 characters because the longest path would flood the failure message.
            SCOPED_TRACE(s.shown.left(40).toStdString());
            // The recorder keeps the messages of all steps, so only the growth from here tells
            // whether this step caused one.
            const std::size_t told_before = this->recorder.messages.size();
            click(label);
            EXPECT_EQ(GetWindowText(label), s.shown);
            EXPECT_EQ(q(d.file_name), s.shown);
            if (s.message.isEmpty()) {
                EXPECT_EQ(this->recorder.messages.size(), told_before);
            } else {
                // Must hold before back() is read, both because the list could be empty and
                // because an older message would otherwise be checked.
                ASSERT_EQ(this->recorder.messages.size(), told_before + 1);
                EXPECT_EQ(this->recorder.messages.back().text, s.message);
                EXPECT_EQ(this->recorder.messages.back().caption, QStringLiteral("грешка"));
                EXPECT_EQ(this->recorder.messages.back().owner, &d);
            }
        }
    });
    // Exactly one question per step, also after a refused path: the dialog reports the length and
    // does not ask again by itself. The kind must be save for receiving and open for sending.
    EXPECT_EQ(script.asked,
              std::vector<file_dialog_kind>(std::size(steps), TypeParam::file_dialog));
}

TYPED_TEST(transfer_dialog_test, cancel_esc_and_the_close_box_free_the_socket_and_close) {
    const std::function<void(CDialog&)> ways[] = {
        [](CDialog& d) { click(d.GetDlgItem(IDCANCEL)); },
        [](CDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CDialog& d) { d.close(); },
    };
    for (const auto& close_it : ways) {
        // Built anew for each way, because closing leaves a dialog without its socket.
        typename TypeParam::dialog d;
        this->recorder.record(d.services());
        bool closed_at_once = false;
        const int result = run_modal(d, [&] {
            close_it(d);
            // Read inside the body, since run_modal also comes back when the body leaves the
            // dialog open. Checking only afterwards could not show that this way closed it.
            closed_at_once = !d.isVisible();
        });
        EXPECT_TRUE(closed_at_once);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(d.socket(), nullptr);
        EXPECT_FALSE(d.isVisible());
    }
}

TYPED_TEST(transfer_dialog_test, enter_presses_ok_which_leaves_the_dialog_open) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    bool open_after_ok = false;
    run_modal(d, [&] {
        // Return goes to the focused control, which is OK after start up. No file has been chosen,
        // so pressing it ends in the message checked below and no transfer begins.
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        open_after_ok = d.isVisible();
    });
    EXPECT_TRUE(open_after_ok);
    ASSERT_EQ(this->recorder.messages.size(), 1u);
    EXPECT_EQ(this->recorder.messages[0].text, QStringLiteral("трябва да избереш файл"));
    EXPECT_EQ(this->recorder.messages[0].caption, QStringLiteral("грешка"));
    EXPECT_EQ(this->recorder.messages[0].owner, &d);
}

TYPED_TEST(transfer_dialog_test, enter_on_the_cancel_button_closes) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    bool closed = false;
    run_modal(d, [&] {
        press_tab(d);
        ASSERT_EQ(d.focusWidget(), d.GetDlgItem(IDCANCEL));
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        // Both are read before the body ends, so the closing and the freed socket are the work of
        // the key press alone.
        closed = !d.isVisible() && d.socket() == nullptr;
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(this->recorder.messages.empty());
}

TYPED_TEST(transfer_dialog_test, create_failing_at_start_up_leaves_the_initial_number) {
    typename TypeParam::dialog d;
    // Declared before the recorder, whose callback refers to it, and still empty at that point. It
    // is filled only once the dialog and the recorder exist, so that building them is not hit by
    // the limit.
    std::unique_ptr<descriptor_limit> limit;
    // The limit holds only for the socket's creation; the message puts it back.
    message_recorder recorder(d.services(), [&](const shown_message&) { limit->restore(); });
    // All descriptors below the lowest free one are in use, so a limit at that number leaves none
    // to hand out. With 0 to 9 open, the lowest free is 10, and a limit of 10 permits numbers only
    // up to 9.
    limit = std::make_unique<descriptor_limit>(descriptor_limit::lowest_free());
    run_modal(d, [&] {
        // Repeats what the message callback does, so that the checks run without the limit even if
        // no message came.
        limit->restore();
        // A failed creation still leaves a socket object, only with an invalid handle. A null
        // check alone does not tell whether the dialog has a usable socket.
        ASSERT_NE(d.socket(), nullptr);
        EXPECT_EQ(d.socket()->handle(), INVALID_SOCKET);
        EXPECT_TRUE(d.own_number.empty());
        EXPECT_EQ(d.own_label, TypeParam::initial_own_label);
        EXPECT_EQ(text_of(d, idc_own_label), q(TypeParam::initial_own_label));
        EXPECT_EQ(text_of(d, idc_own_number), QString());
    });
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, QStringLiteral("грешка"));
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("не са валидни повече файлови описания"));
}

TYPED_TEST(transfer_dialog_test, create_failing_in_renew_socket_keeps_the_previous_number) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        // A copy, not a reference, so that a changed own_number would show up against it.
        const std::u16string previous = d.own_number;
        {
            // The socket's own descriptor is the only one free once it is closed.
            descriptor_limit limit(d.socket()->handle());
            // The old socket is closed before the new one is asked for, so a failure leaves the
            // dialog with neither. The block keeps the limit to this one call.
            d.renew_socket();
        }
        ASSERT_NE(d.socket(), nullptr);
        EXPECT_EQ(d.socket()->handle(), INVALID_SOCKET);
        // The number stays on show although its socket is gone, so a displayed number is no proof
        // of an open socket.
        EXPECT_EQ(d.own_number, previous);
        EXPECT_EQ(text_of(d, idc_own_label), q(previous));
    });
    ASSERT_EQ(this->recorder.messages.size(), 1u);
    // This path reports in English, while the same failure at start up is told in Bulgarian; the
    // tests hold each to its own text.
    EXPECT_EQ(this->recorder.messages[0].caption, QStringLiteral("error"));
    EXPECT_EQ(this->recorder.messages[0].text,
              QStringLiteral("no more file descriptors are available"));
}

TYPED_TEST(transfer_dialog_test, renew_socket_shows_the_new_socket_number) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        d.renew_socket();
        ASSERT_NE(d.socket(), nullptr);
        ASSERT_NE(d.socket()->handle(), INVALID_SOCKET);
        // Taken from the new socket after the renewal. The test does not demand that it differ
        // from the earlier number, only that the member, the label and the hidden edit all follow
        // the socket now in use.
        const std::u16string number = shown_number(*d.socket());
        EXPECT_EQ(d.own_number, number);
        EXPECT_EQ(text_of(d, idc_own_label), q(number));
        EXPECT_EQ(text_of(d, idc_own_number), q(number));
    });
    EXPECT_TRUE(this->recorder.messages.empty());
}

}  // namespace
