// The real dialogs, offscreen, with OK pressed on them; the other side runs on a thread of its
// own over loopback. Runs in a network namespace of its own, where the own numbers the dialogs
// show name loopback.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

#include "ids/resource_ids.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "tests/sessions/session_fixture.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// Runs the dialog modally; script works it from inside its modal loop.
void run_modal(CDialog& dialog, std::function<void()> script) {
    QTimer::singleShot(0, &dialog, std::move(script));
    dialog.DoModal();
}

// Does work once the dialog's run is waiting on a socket: timers fire only in its pump then.
void once_waiting(CDialog& dialog, std::function<void()> work) {
    QTimer::singleShot(0, &dialog, std::move(work));
}

void press_cancel_from_another_thread(CDialog& dialog) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { click_control(dialog, IDCANCEL); }, Qt::QueuedConnection);
}

QString q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

class dialog_runs : public session_test {
  protected:
    void SetUp() override {
        session_test::SetUp();
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
    }
};

TEST_F(dialog_runs, receive_without_a_file_says_so) {
    receive_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        type_peer_number(dialog, idc_sender_label, idc_sender_number, "pc7:512");
        click_control(dialog, IDOK);
        EXPECT_EQ(messages.texts(), std::vector<QString>{"трябва да избереш файл"});
        EXPECT_EQ(messages.shown.at(0).caption, "грешка");
        EXPECT_EQ(GetWindowText(dialog.GetDlgItem(idc_sender_label)), "pc7:512");
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        click_control(dialog, IDCANCEL);
    });
}

TEST_F(dialog_runs, the_receive_dialog_takes_a_file_from_the_typed_sender) {
    const auto content = pattern_bytes(3 * 4096 + 17);
    write_bytes(folder.path() / "source", content);
    recording_view sending(folder.file("source"), u"");
    receive_file dialog;
    message_recorder messages(dialog);
    std::unique_ptr<side_thread> sender;
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number, q(sending.own_number()));
        sending.peer_number() = own_number(dialog).toStdU16String();
        once_waiting(dialog,
                     [&] { sender = std::make_unique<side_thread>([&] { run_send(sending); }); });
        click_control(dialog, IDOK);
        sender->join();

        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(sending.messages.empty());
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
        EXPECT_NE(own_number(dialog), first_number);
        EXPECT_EQ(progress_position(dialog), 0);
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(dialog.isVisible());
        click_control(dialog, IDCANCEL);
    });
}

TEST_F(dialog_runs, a_sender_closing_in_the_content_is_reported_with_the_bar_at_zero) {
    receive_file dialog;
    message_recorder messages(dialog);
    raw_peer sender;
    std::thread script;
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number, q(sender.number()));
        const unsigned port = own_number(dialog).section(':', -1).toUInt();
        once_waiting(dialog, [&] {
            script = std::thread([&sender, port] {
                ASSERT_TRUE(sender.connect(port));
                sender.send(expected_header(20000));
                sender.receive(1);
                sender.send(pattern_bytes(3 * 4096));
                sender.receive(3);
                sender.close();
            });
        });
        click_control(dialog, IDOK);
        script.join();

        ASSERT_EQ(messages.texts(), std::vector<QString>{"грешка в комуникацията"});
        EXPECT_EQ(messages.shown.at(0).progress, 0);
        EXPECT_NE(own_number(dialog), first_number);
        click_control(dialog, IDCANCEL);
    });
    expect_target_untouched();
}

TEST_F(dialog_runs, cancel_while_the_receive_dialog_waits_closes_it_quietly) {
    receive_file dialog;
    message_recorder messages(dialog);
    std::size_t descriptors = 0;
    run_modal(dialog, [&] {
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number, "pc7:512");
        descriptors = open_descriptors();
        once_waiting(dialog, [&] { click_control(dialog, IDCANCEL); });
        click_control(dialog, IDOK);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(open_descriptors(), descriptors - 1);  // the dialog's socket is gone with it
    expect_target_untouched();
}

TEST_F(dialog_runs, cancel_during_a_reception_closes_the_dialog_quietly) {
    receive_file dialog;
    message_recorder messages(dialog);
    raw_peer sender;
    std::thread script;
    std::size_t descriptors = 0;
    run_modal(dialog, [&] {
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number, q(sender.number()));
        const unsigned port = own_number(dialog).section(':', -1).toUInt();
        descriptors = open_descriptors();
        once_waiting(dialog, [&, port] {
            script = std::thread([&, port] {
                ASSERT_TRUE(sender.connect(port));
                sender.send(expected_header(20000));
                sender.receive(1);
                sender.send(pattern_bytes(4096));
                sender.receive(1);
                press_cancel_from_another_thread(dialog);
                EXPECT_TRUE(sender.closed_by_other_side());
            });
        });
        click_control(dialog, IDOK);
    });
    script.join();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(open_descriptors(), descriptors - 1);  // the dialog's socket is gone with it
    expect_target_untouched();
}

TEST_F(dialog_runs, the_send_dialog_carries_a_file_to_the_typed_recipient) {
    const auto content = pattern_bytes(2 * 4096 + 1);
    write_bytes(folder.path() / "source", content);
    recording_view receiving(target(), u"");
    send_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        receiving.peer_number() = first_number.toStdU16String();
        side_thread receiver([&] { run_receive(receiving); });
        receiver.ready();
        choose_file(dialog, q(folder.file("source")));
        type_peer_number(dialog, idc_recipient_label, idc_recipient_number,
                         q(receiving.own_number()));
        click_control(dialog, IDOK);
        receiver.join();

        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(receiving.messages.empty());
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
        EXPECT_NE(own_number(dialog), first_number);
        EXPECT_EQ(progress_position(dialog), 0);
        click_control(dialog, IDCANCEL);
    });
}

TEST_F(dialog_runs, a_refused_connect_is_reported_and_the_own_number_renewed) {
    raw_peer not_listening;
    send_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_recipient_label, idc_recipient_number,
                         q(dotted_loopback_number(not_listening.port())));
        click_control(dialog, IDOK);
        EXPECT_EQ(messages.texts(), std::vector<QString>{"опитът за свързване беше отхвърлен"});
        EXPECT_NE(own_number(dialog), first_number);
        click_control(dialog, IDCANCEL);
    });
}

TEST_F(dialog_runs, cancel_during_a_sending_closes_the_dialog_quietly) {
    write_bytes(folder.path() / "source", pattern_bytes(5 * 4096));
    raw_peer receiver;
    receiver.listen();
    send_file dialog;
    message_recorder messages(dialog);
    std::thread script;
    std::size_t descriptors = 0;
    run_modal(dialog, [&] {
        choose_file(dialog, q(folder.file("source")));
        type_peer_number(dialog, idc_recipient_label, idc_recipient_number,
                         q(dotted_loopback_number(receiver.port())));
        descriptors = open_descriptors();
        script = std::thread([&] {
            ASSERT_TRUE(receiver.accept());
            receiver.receive(8);
            receiver.send({1});
            receiver.receive(4096);
            receiver.send({1});
            receiver.receive(4096);
            press_cancel_from_another_thread(dialog);
            EXPECT_TRUE(receiver.closed_by_other_side());
            receiver.close();
        });
        click_control(dialog, IDOK);
    });
    script.join();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(open_descriptors(), descriptors - 1);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
