// The real dialogs, offscreen, with OK pressed on them; the other side runs on a thread of its
// own over loopback. Runs in a network namespace of its own, where the own numbers the dialogs
// show name loopback.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <ostream>

#include <functional>
#include <memory>
#include <thread>

#include "ids/resource_ids.h"
#include "platform/file_flusher.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "tests/sessions/session_fixture.h"
#include "tests/ui/own_name_lookups_settled.h"
#include "tests/ui/run_modal.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// The toolkit's event loop makes and drops descriptors of its own as it sees fit; a flush that
// a cancel gave up on holds its file until the disk has done it.
std::size_t settled_descriptors() {
    // Both waits come before the count: a lookup or flush still running on another thread could
    // hold a descriptor that is gone by the next count, and the two counts could not be compared.
    wait_for_own_name_lookups();
    wait_for_flush_threads();
    return open_descriptors(event_loop_descriptors::left_out);
}

// Does work once the dialog's run is waiting on a socket: timers fire only in its pump then.
void once_waiting(CDialog& dialog, std::function<void()> work) {
    // A zero timer fires on a later pass of the event loop, not inside this call. Arm it directly
    // before the click on OK: type_peer_number runs the loop while it waits for the window, so a
    // timer armed earlier could fire there, before the run has begun. With the dialog as context,
    // the work runs in the dialog's thread.
    QTimer::singleShot(0, &dialog, std::move(work));
}

void press_cancel_from_another_thread(CDialog& dialog) {
    // Widgets may be touched only from the GUI thread, so the click is queued to the dialog's
    // event loop. The call returns without waiting for the click; the scripts learn of its effect
    // when their connection closes.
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
        // Skipping in SetUp keeps the test body from running at all.
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
    }
};

TEST_F(dialog_runs, the_receive_dialog_takes_a_file_from_the_typed_sender) {
    // 3 * 4096 + 17 = 12305 bytes: three full chunks and a last one of 17, so a partial chunk is
    // covered too.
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
        // Set before the sending thread exists, so that thread reads the number without a race.
        sending.peer_number() = own_number(dialog).toStdU16String();
        once_waiting(dialog,
                     [&] { sender = std::make_unique<side_thread>([&] { run_send(sending); }); });
        // The transfer goes on inside this click, in the dialog's own event pump, so the click
        // returns once the run has ended. Joining the sender next makes its recorded messages
        // complete before they are read.
        click_control(dialog, IDOK);
        sender->join();

        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(sending.messages.empty());
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
        // The dialog stays open after a finished run and is ready for another: a new own number,
        // the bar back at zero, OK enabled. The click on Cancel below then lets run_modal end.
        EXPECT_NE(own_number(dialog), first_number);
        EXPECT_EQ(progress_position(dialog), 0);
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(dialog.isVisible());
        click_control(dialog, IDCANCEL);
    });
}

TEST_F(dialog_runs, cancel_while_the_receive_dialog_waits_closes_it_quietly) {
    receive_file dialog;
    message_recorder messages(dialog);
    std::size_t descriptors = 0;
    run_modal(dialog, [&] {
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number, "pc7:512");
        // Counted while the dialog has its socket but before the run starts. If 20 descriptors are
        // open here, 19 are expected after closing; one left behind by the run would make it 20.
        descriptors = settled_descriptors();
        once_waiting(dialog, [&] { click_control(dialog, IDCANCEL); });
        click_control(dialog, IDOK);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(settled_descriptors(), descriptors - 1);  // the dialog's socket is gone with it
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
        descriptors = settled_descriptors();
        once_waiting(dialog, [&, port] {
            script = std::thread([&, port] {
                ASSERT_TRUE(sender.connect(port));
                // The header announces 20000 bytes, 4 * 4096 + 3616, so five chunks. Just one is
                // sent, which leaves the reception unfinished when Cancel comes. Reading one byte
                // after each send waits for the dialog's acknowledgement.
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
    EXPECT_EQ(settled_descriptors(), descriptors - 1);  // the dialog's socket is gone with it
    expect_target_untouched();
}

TEST_F(dialog_runs, the_send_dialog_carries_a_file_to_the_typed_recipient) {
    // 8193 bytes: two full chunks and a last one of a single byte.
    const auto content = pattern_bytes(2 * 4096 + 1);
    write_bytes(folder.path() / "source", content);
    recording_view receiving(target(), u"");
    send_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        receiving.peer_number() = first_number.toStdU16String();
        side_thread receiver([&] { run_receive(receiving); });
        // The recipient has to be listening before OK is clicked, or the connect could be refused.
        // The receive tests go the other way round: there the dialog waits, and the peer starts
        // from once_waiting.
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
    // It never calls listen(), so a connect to its port is refused.
    raw_peer not_listening;
    send_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_recipient_label, idc_recipient_number,
                         q(dotted_loopback_number(not_listening.port())));
        click_control(dialog, IDOK);
        // Comparing the whole list also checks that the refusal is reported once and nothing else
        // is shown.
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
        descriptors = settled_descriptors();
        // This script may start before the click on OK, since the receiver already listens and
        // accept() can wait for the dialog.
        script = std::thread([&] {
            ASSERT_TRUE(receiver.accept());
            receiver.receive(8);
            receiver.send({1});
            receiver.receive(4096);
            receiver.send({1});
            // The second of five chunks is taken but not acknowledged, so the sending cannot be
            // complete when Cancel arrives.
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
    EXPECT_EQ(settled_descriptors(), descriptors - 1);
}

// Cancel while the file keeps flowing, into the fixture's folder on the machine's disk, where
// every chunk waits for the disk: the peer never lets the run wait for the network, so only
// a run that looks at Cancel whether or not it had to wait can see it. The bound catches a
// cancel that waits for the end of the file, which would take tens of seconds.
enum class flowing_side { receive, send };

// GoogleTest prints the parameter with this, so a failure names the side in words.
std::ostream& operator<<(std::ostream& out, flowing_side side) {
    return out << (side == flowing_side::receive ? "receive" : "send");
}

// dialog_runs already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class cancel_while_flowing : public dialog_runs,
                             public testing::WithParamInterface<flowing_side> {};

constexpr std::size_t flowing_chunks = 16384;  // 64 MiB: far more than a round carries
// The upper bound on the time from queueing the cancel until the peer has seen the connection end.
constexpr double generous_seconds = 2.0;

// The sender's side: the header, then chunk after chunk without waiting for the
// acknowledgements, until the receiver has gone. Presses Cancel once 16 chunks are stored.
double flood_until_closed(CSocket& sender, unsigned port, CDialog& dialog) {
    using steady = std::chrono::steady_clock;
    EXPECT_TRUE(sender.Connect("127.0.0.1", port));
    const auto header = expected_header(flowing_chunks * 4096);
    EXPECT_EQ(sender.Send(header.data(), header.size()), 8);
    const auto chunks = pattern_bytes(16 * 4096);
    // One acknowledgement for the header and 16 for the chunks. TCP may deliver them in pieces,
    // say 5 bytes and then 12, so the loop gathers until all 17 are there. If the connection ends
    // earlier, -1 tells the test that the run was over before the cancel.
    unsigned char acks[17];
    EXPECT_EQ(sender.Send(chunks.data(), chunks.size()), static_cast<long>(chunks.size()));
    for (std::size_t got = 0; got < sizeof acks;) {
        const long n = sender.Receive(acks + got, sizeof acks - got);
        if (n <= 0) return -1;
        got += static_cast<std::size_t>(n);
    }
    press_cancel_from_another_thread(dialog);
    const auto pressed = steady::now();
    // One block of 16 chunks is already sent, which leaves up to 1023 more. The loop normally ends
    // at a failing send, the sign that the dialog has closed its end; the measured time includes
    // the queued click's wait for its turn.
    for (std::size_t sent = 16; sent < flowing_chunks; sent += 16)
        if (sender.Send(chunks.data(), chunks.size()) == SOCKET_ERROR) break;
    return std::chrono::duration<double>(steady::now() - pressed).count();
}

// The receiver's side: every chunk acknowledged as soon as it is there. Presses Cancel once
// 16 chunks have arrived.
double acknowledge_until_closed(raw_peer& receiver, CDialog& dialog) {
    using steady = std::chrono::steady_clock;
    EXPECT_TRUE(receiver.accept());
    EXPECT_EQ(receiver.receive(8).size(), 8u);
    receiver.send({1});
    std::optional<steady::time_point> pressed;
    for (std::size_t chunk = 0; chunk < flowing_chunks; ++chunk) {
        // A short read means that the dialog has closed the connection, the expected end after a
        // cancel.
        if (receiver.receive(4096).size() != 4096) break;
        // Counting starts at 0, so 16 chunks are acknowledged by now and the next is in hand. It
        // is acknowledged below as well, so the cancel never coincides with a peer that holds the
        // sender up.
        if (chunk == 16) {
            press_cancel_from_another_thread(dialog);
            pressed = steady::now();
        }
        receiver.send({1});
    }
    receiver.close();
    if (!pressed) return -1;
    return std::chrono::duration<double>(steady::now() - *pressed).count();
}

TEST_P(cancel_while_flowing, closes_the_dialog_quietly_at_once_and_leaves_nothing) {
    const flowing_side side = GetParam();
    if (side == flowing_side::send)
        write_bytes(folder.path() / "source", pattern_bytes(flowing_chunks * 4096));
    // A few rounds, to meet the cancel at different points of a chunk's way.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<CDialog> dialog;
        if (side == flowing_side::receive)
            dialog = std::make_unique<receive_file>();
        else
            dialog = std::make_unique<send_file>();
        message_recorder messages(*dialog);
        CSocket sender;
        // Port 0 lets the system choose. The socket has its port before it connects, so
        // getsockname below can supply the number to type as the sender's.
        ASSERT_TRUE(sender.Create(0));
        raw_peer receiver;
        receiver.listen();
        std::thread script;
        // The script thread writes this and the test reads it after join(), so no lock is needed.
        // A value still at -1 fails the check for a run that ended too early.
        double seconds = -1;
        run_modal(*dialog, [&] {
            if (side == flowing_side::receive) {
                choose_file(*dialog, q(target()));
                winsock::socket_address own;
                ASSERT_EQ(winsock::getsockname(sender.handle(), own), 0);
                type_peer_number(*dialog, idc_sender_label, idc_sender_number,
                                 q(loopback_number(winsock::port_of(own))));
                const unsigned port = own_number(*dialog).section(':', -1).toUInt();
                once_waiting(*dialog, [&, port] {
                    script = std::thread(
                        [&, port] { seconds = flood_until_closed(sender, port, *dialog); });
                });
            } else {
                choose_file(*dialog, q(folder.file("source")));
                type_peer_number(*dialog, idc_recipient_label, idc_recipient_number,
                                 q(dotted_loopback_number(receiver.port())));
                script =
                    std::thread([&] { seconds = acknowledge_until_closed(receiver, *dialog); });
            }
            click_control(*dialog, IDOK);
        });
        script.join();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_GE(seconds, 0) << "the run ended before the cancel";
        EXPECT_LT(seconds, generous_seconds);
        if (side == flowing_side::receive) expect_target_untouched();
    }
}

INSTANTIATE_TEST_SUITE_P(sides, cancel_while_flowing,
                         testing::Values(flowing_side::receive, flowing_side::send),
                         [](const auto& info) {
                             // Becomes the last part of the test's name, so it must be unique
                             // within the suite and made of letters, digits or underscores.
                             return info.param == flowing_side::receive ? "receive" : "send";
                         });

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. The application in turn must exist before a test creates a dialog, as
    // widgets cannot be made without it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
