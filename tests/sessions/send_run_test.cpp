/*
 * Drives run_send against a receiver scripted on loopback and checks what the run shows, in which
 * order, and what becomes of its socket. script_receiver plays the other side on a thread of its
 * own while the test's thread runs run_send with a recording_view aimed at that port. The scripts
 * follow the protocol step by step: an 8-byte header, a one-byte acknowledgement, then chunks of
 * 4096 bytes that are acknowledged in turn. A source that cannot be opened must leave the socket
 * and its port alone, while a run that fails at or after connecting must renew the socket.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <thread>

#include "platform/cancel_scope.h"
#include "sessions/send_session.h"
#include "tests/sessions/session_fixture.h"

namespace {

// A run that failed with message once chunks had gone: the bar is back at 0 before the
// socket is renewed.
void expect_a_failure_mid_file(const recording_view& view, const std::string& message) {
    EXPECT_EQ(view.messages, std::vector<std::string>{message});
    // The first 0 comes once the header is acknowledged, since a run that fails earlier records no
    // position; the second puts the bar back. The one acknowledged chunk, 4096 of 10000 bytes,
    // adds no entry.
    EXPECT_EQ(view.positions, (std::vector<int>{0, 0}));
    EXPECT_EQ(view.events.at(position_of(view.events, "renew") - 1), "pos 0");
}

class sending : public session_test {
  protected:
    // The base comes first: it brings loopback up where needed and writes target into the same
    // folder.
    void SetUp() override {
        session_test::SetUp();
        write_bytes(folder.path() / "source", content);
    }

    // A receiver scripted on a thread of its own; listening before the run connects.
    template <typename Script>
    void script_receiver(Script script) {
        // Listening starts before the thread does, so the system can complete the run's connect
        // even when accept has not been reached yet.
        receiver.listen();
        receiver_thread = std::thread([this, script] {
            ASSERT_TRUE(receiver.accept());
            script(receiver);
        });
    }
    void TearDown() override {
        // A test may have joined the thread itself, hence the check. The join has to come before
        // the members are destroyed: the script uses receiver, and destroying a std::thread that
        // is still joinable ends the program.
        if (receiver_thread.joinable()) receiver_thread.join();
    }

    // The receiver takes the header and two chunks, acknowledging the first, and closes
    // while the sender waits for the second's acknowledgement.
    void script_a_close_during_a_chunk_ack() {
        script_receiver([](raw_peer& peer) {
            EXPECT_EQ(peer.receive(8).size(), 8u);
            peer.send({1});
            EXPECT_EQ(peer.receive(4096).size(), 4096u);
            peer.send({0x55});  // any byte is an ack
            EXPECT_EQ(peer.receive(4096).size(), 4096u);
            peer.close();
        });
    }

    // The source shrinks to 5000 bytes once its header has gone: the second chunk cannot be
    // read whole.
    void script_a_source_cut_short() {
        const auto source = folder.path() / "source";
        script_receiver([source](raw_peer& peer) {
            EXPECT_EQ(peer.receive(8).size(), 8u);
            // The cut falls after the header has announced 10000 bytes and before the
            // acknowledgement that lets the chunks start. The first chunk takes 4096 of the 5000
            // bytes left, so the second finds 904 where it needs 4096.
            std::filesystem::resize_file(source, 5000);
            peer.send({1});
            EXPECT_EQ(peer.receive(4096).size(), 4096u);
            peer.send({1});
            // The script waits for the sender to close instead of closing first, so the failed
            // read ends the run and not a lost connection.
            EXPECT_TRUE(peer.closed_by_other_side());
        });
    }

    // Can be called before script_receiver too, because a raw_peer has its port before it listens.
    recording_view view_to_receiver() {
        return recording_view(folder.file("source"), dotted_loopback_number(receiver.port()));
    }

    // Goes out as chunks of 4096, 4096 and 1808 bytes, so a script that stops at the second chunk
    // stops in mid-file.
    const std::vector<unsigned char> content = pattern_bytes(10000, 3);
    raw_peer receiver;
    std::thread receiver_thread;
};

class send_without_file : public sending, public testing::WithParamInterface<const char16_t*> {};

TEST_P(send_without_file, says_so_and_keeps_the_own_number) {
    recording_view view(GetParam(), u"pc7:512");
    const unsigned own_port = view.own_port();

    run_send(view);

    // The whole list is compared, which also rules out a renewal or a move of the bar; the message
    // comes after "ended".
    EXPECT_EQ(view.events, events_of_a_run_refused_at_once("трябва да избереш файл"));
    EXPECT_EQ(view.own_port(), own_port);
}

INSTANTIATE_TEST_SUITE_P(placeholder_or_empty, send_without_file, testing::Values(u"отвори", u""));

TEST_F(sending, a_missing_file_cannot_be_opened_and_the_own_number_stays) {
    recording_view view(folder.file("missing"), u"pc7:512");
    const unsigned own_port = view.own_port();

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка при отварянето на файла"});
    EXPECT_EQ(view.renewals, 0);
    EXPECT_EQ(view.own_port(), own_port);
    // The 1 stands for the message shown after "ended". A refused connect has 0 there, as its
    // message comes before the renewal.
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

TEST_F(sending, a_refused_connect_is_reported_before_the_new_own_number) {
    // Holds a port without listening on it, so the connect is refused.
    raw_peer not_listening;
    recording_view view(folder.file("source"), dotted_loopback_number(not_listening.port()));
    const unsigned own_port = view.own_port();

    run_send(view);

    const std::string message = "message опитът за свързване беше отхвърлен";
    EXPECT_EQ(view.messages, std::vector<std::string>{"опитът за свързване беше отхвърлен"});
    EXPECT_LT(position_of(view.events, message), position_of(view.events, "renew"));
    EXPECT_NE(view.own_port(), own_port);
    EXPECT_TRUE(ends_with_run_ended(view.events, 0));
}

TEST_F(sending, an_unresolvable_host_is_a_wrong_host_address) {
    // Only where no name server can be asked.
    if (!loopback_is_the_only_interface())
        GTEST_SKIP() << "needs a network namespace of its own (unshare -n)";
    // The top-level name .invalid is reserved, so no such host can exist.
    recording_view view(folder.file("source"), u"no-such-host.invalid:80");

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешен стопански адрес"});
    EXPECT_EQ(view.renewals, 1);
}

class send_without_socket : public sending, public testing::WithParamInterface<bool> {};

// true leaves the view with no socket object at all, false with one that is already closed; both
// must end in the same message.
TEST_P(send_without_socket, connect_fails_as_on_no_socket) {
    recording_view view(folder.file("source"), u"127.0.0.1:1");
    if (GetParam()) {
        view.drop_socket();
    } else {
        view.kill_socket();
    }

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"описанието не е гнездо"});
    EXPECT_EQ(view.renewals, 1);
    // After drop_socket only the renewal can have put a socket here.
    EXPECT_NE(view.socket(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(null_or_dead, send_without_socket, testing::Bool());

TEST_F(sending, a_receiver_that_closes_before_the_header_ack_leaves_the_bar_alone) {
    script_receiver([](raw_peer& peer) {
        EXPECT_EQ(peer.receive(8).size(), 8u);
        peer.close();
    });
    recording_view view = view_to_receiver();
    const unsigned own_port = view.own_port();

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка в комуникацията"});
    // The bar is first set after the header's acknowledgement, which never came.
    EXPECT_TRUE(view.positions.empty());
    EXPECT_NE(view.own_port(), own_port);
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

TEST_F(sending, a_receiver_that_closes_during_a_chunk_ack_puts_the_bar_back_first) {
    script_a_close_during_a_chunk_ack();
    recording_view view = view_to_receiver();

    run_send(view);

    expect_a_failure_mid_file(view, "грешка в комуникацията");
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

TEST_F(sending, a_file_that_ends_before_its_length_cannot_be_read) {
    script_a_source_cut_short();
    recording_view view = view_to_receiver();

    run_send(view);

    expect_a_failure_mid_file(view, "грешка при четенето на данни от файла");
}

// The same two receivers against a sender with chunks in flight: the same message, the same
// positions and the same order at the end as in lock-step (window 1).
class send_with_window : public sending, public testing::WithParamInterface<unsigned> {};

TEST_P(send_with_window, a_receiver_that_closes_during_a_chunk_ack_ends_as_in_lock_step) {
    script_a_close_during_a_chunk_ack();
    recording_view view = view_to_receiver();
    view.chosen_options.chunks_in_flight = GetParam();

    run_send(view);

    expect_a_failure_mid_file(view, "грешка в комуникацията");
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

// With several chunks allowed in flight, the failing read can come before the first chunk's
// acknowledgement; what the view shows must not depend on that.
TEST_P(send_with_window, a_file_that_ends_before_its_length_ends_as_in_lock_step) {
    script_a_source_cut_short();
    recording_view view = view_to_receiver();
    view.chosen_options.chunks_in_flight = GetParam();

    run_send(view);

    expect_a_failure_mid_file(view, "грешка при четенето на данни от файла");
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

// The source makes three chunks: 1 is lock-step, 2 lets part of the file be in flight, and 64 is
// more than the file can fill.
INSTANTIATE_TEST_SUITE_P(windows, send_with_window, testing::Values(1u, 2u, 64u),
                         [](const auto& info) { return "window" + std::to_string(info.param); });

// Sources without a length to announce, each made at the path given.
enum class odd_source { folder, fifo, character_device, unix_socket };

class send_from_odd_source : public sending, public testing::WithParamInterface<odd_source> {};

// A failed ASSERT leaves only this function, and the calling test goes on.
void make_source(odd_source kind, const std::filesystem::path& at) {
    switch (kind) {
        case odd_source::folder:
            std::filesystem::create_directory(at);
            break;
        case odd_source::fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
            break;
        case odd_source::character_device:
            // A link gives the path a character device without mknod, which needs root.
            std::filesystem::create_symlink("/dev/zero", at);
            break;
        case odd_source::unix_socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, because strcpy also writes the closing zero: with the 108 bytes Linux
            // gives sun_path, the longest path is 107.
            ASSERT_LT(at.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, at.c_str());
            // bind creates the socket's file, which stays in the folder after the descriptor is
            // closed.
            EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
            break;
        }
    }
}

std::string odd_source_name(odd_source kind) {
    // Indexed by the enumerator's value, so the names must keep the order of odd_source.
    static const char* const names[] = {"folder", "fifo", "character_device", "unix_socket"};
    return names[static_cast<int>(kind)];
}

TEST_P(send_from_odd_source, cannot_be_opened_before_any_connection) {
    make_source(GetParam(), folder.path() / "odd");
    // Something listens at the number given, so the failure cannot come from a refused connect.
    receiver.listen();
    recording_view view(folder.file("odd"), dotted_loopback_number(receiver.port()));
    const unsigned own_port = view.own_port();

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка при отварянето на файла"});
    EXPECT_EQ(view.renewals, 0);
    EXPECT_EQ(view.own_port(), own_port);
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
}

INSTANTIATE_TEST_SUITE_P(kinds, send_from_odd_source,
                         testing::Values(odd_source::folder, odd_source::fifo,
                                         odd_source::character_device, odd_source::unix_socket),
                         [](const auto& info) { return odd_source_name(info.param); });

TEST_F(sending, a_reset_connection_ends_as_a_communication_error) {
    script_receiver([](raw_peer& peer) {
        EXPECT_EQ(peer.receive(8).size(), 8u);
        peer.send({1});
        EXPECT_EQ(peer.receive(4096).size(), 4096u);
        // A reset reaches the sender as an error and not as the end of the stream, yet it must be
        // told in the same words as an orderly close.
        peer.reset();
    });
    recording_view view = view_to_receiver();

    run_send(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка в комуникацията"});
    EXPECT_EQ(view.renewals, 1);
}

TEST_F(sending, cancel_during_a_transfer_shows_nothing_and_leaks_nothing) {
    cancel_token cancel;
    recording_view view = view_to_receiver();
    // Counted after the view has its socket: the renewed one takes the old one's place, so the
    // number at the end must be the same.
    const std::size_t descriptors = open_descriptors();
    script_receiver([&cancel](raw_peer& peer) {
        EXPECT_EQ(peer.receive(8).size(), 8u);
        peer.send({1});
        EXPECT_EQ(peer.receive(4096).size(), 4096u);
        peer.send({1});
        EXPECT_EQ(peer.receive(4096).size(), 4096u);
        // The second chunk is never acknowledged, so the sender is still owed a byte and the
        // cancel is what ends the run.
        cancel.request();
        EXPECT_TRUE(peer.closed_by_other_side());
        peer.close();
    });

    {
        cancel_scope scope(cancel);
        run_send(view);
    }
    // Joined here and not left to TearDown, because the script closes its connection last and an
    // open one would upset the count below.
    receiver_thread.join();

    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.positions, (std::vector<int>{0, 0}));
    EXPECT_EQ(view.renewals, 1);
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
