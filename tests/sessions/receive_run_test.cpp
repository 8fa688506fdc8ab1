/*
 * Drives the receiving session through refusals, broken connections and cancellation, and checks
 * that the old target survives each failure. The fixture runs the reception on a thread of its own
 * under a cancel token, while the test plays the sender byte by byte: an 8-byte header, then
 * chunks of up to 4096 bytes, each answered with one byte. A test calls start, scripts its peer,
 * and then calls finish, which must come before it reads what the view recorded. Runs that fail
 * before they wait for a connection are called directly on the test's thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/text.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/platform/silent_resolver.h"
#include "tests/sessions/session_fixture.h"

namespace {

class receiving : public session_test {
  protected:
    // Runs the reception on a thread of its own, abandoned once cancel is requested.
    void start(recording_view& view) {
        // The scope is built inside the thread's work so that it surrounds run_receive there. The
        // view is held by reference and must live until finish returns.
        receiver = std::make_unique<side_thread>([this, &view] {
            cancel_scope scope(cancel);
            run_receive(view);
        });
        // Returns once the receiver waits on its socket, so a peer may connect straight after
        // start; it also returns if the run has already ended.
        receiver->ready();
    }
    void finish() { receiver->join(); }

    // Declared before receiver and therefore destroyed after it, so the token outlives the object
    // whose thread refers to it.
    cancel_token cancel;
    std::unique_ptr<side_thread> receiver;
};

class receive_without_file : public receiving,
                             public testing::WithParamInterface<const char16_t*> {};

TEST_P(receive_without_file, says_so_and_leaves_the_socket_alone) {
    recording_view view(GetParam(), u"pc7:512");
    const unsigned own_port = view.own_port();

    run_receive(view);

    EXPECT_EQ(view.events, events_of_a_run_refused_at_once("трябва да избереш файл"));
    EXPECT_EQ(view.own_port(), own_port);
    // An unchanged port alone would not show that the run never listened; a refused connection
    // does.
    raw_peer probe;
    EXPECT_FALSE(probe.connect(own_port)) << "the socket must not be listening";
    expect_target_untouched();
}

// The first value is the text the file field holds before a choice; it has to be refused like an
// empty name and not taken as a file called that.
INSTANTIATE_TEST_SUITE_P(placeholder_or_empty, receive_without_file,
                         testing::Values(u"запази", u""));

TEST_F(receiving, a_folder_that_does_not_exist_cannot_be_opened_and_nothing_is_deleted) {
    recording_view view(folder.file("missing/target"), u"pc7:512");
    const unsigned own_port = view.own_port();

    run_receive(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка при отварянето на файла"});
    EXPECT_EQ(view.renewals, 0);
    // The file is opened before the socket is used, so a failure here leaves the same socket with
    // the same port.
    EXPECT_EQ(view.own_port(), own_port);
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
    expect_target_untouched();
}

TEST_F(receiving, a_target_that_is_a_folder_is_left_as_it_is) {
    std::filesystem::create_directory(folder.path() / "inner");
    write_bytes(folder.path() / "inner" / "kept", existing);
    recording_view view(folder.file("inner"), u"pc7:512");

    run_receive(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка при отварянето на файла"});
    EXPECT_EQ(read_bytes(folder.path() / "inner" / "kept"), existing);
    // The folder is neither replaced nor emptied, and no working file stays beside it.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"inner", "target"}));
}

class receive_without_socket : public receiving, public testing::WithParamInterface<bool> {};

// A view with no socket at all and one whose socket is dead must end alike, with the same message
// and one renewal.
TEST_P(receive_without_socket, listen_fails_as_on_no_socket) {
    recording_view view(target(), u"pc7:512");
    if (GetParam()) {
        view.drop_socket();
    } else {
        view.kill_socket();
    }

    run_receive(view);

    EXPECT_EQ(view.messages, std::vector<std::string>{"описанието не е гнездо"});
    // A failed listen is reported before the renewal, whereas a connection lost later is reported
    // after it.
    EXPECT_LT(position_of(view.events, "message описанието не е гнездо"),
              position_of(view.events, "renew"));
    EXPECT_EQ(view.renewals, 1);
    EXPECT_TRUE(ends_with_run_ended(view.events, 0));
    expect_target_untouched();
}

INSTANTIATE_TEST_SUITE_P(null_or_dead, receive_without_socket, testing::Bool());

TEST_F(receiving, a_connection_from_another_port_is_closed_and_the_sender_then_accepted) {
    // Created first because the receiver must be given the sender's port before it starts; the
    // file and peer number are filled in once the receiver's port is needed.
    recording_view sender_view(u"", u"");
    recording_view view(target(), sender_view.own_number());
    const auto content = pattern_bytes(5000);
    write_bytes(folder.path() / "source", content);
    start(view);

    raw_peer intruder;
    ASSERT_TRUE(intruder.connect(view.own_port()));
    // Waits for the orderly end, so the intruder has been turned away before the real sender
    // connects.
    EXPECT_TRUE(intruder.closed_by_other_side());

    sender_view.file_name() = folder.file("source");
    // The receiver is addressed by its dotted number here, while it knows its sender by the host
    // text from the name service.
    sender_view.peer_number() = dotted_loopback_number(view.own_port());
    run_send(sender_view);
    finish();

    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(sender_view.messages.empty());
    EXPECT_EQ(read_bytes(folder.path() / "target"), content);
}

std::u16string upper_case(std::u16string text) {
    for (auto& c : text) {
        // Only ASCII is converted: std::toupper is defined just for unsigned char values and EOF,
        // and a char16_t can lie far outside them.
        if (c < 128) c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
    }
    return text;
}

TEST_F(receiving, a_host_text_that_differs_only_in_letter_case_never_matches) {
    if (upper_case(loopback_host()) == loopback_host()) {
        GTEST_SKIP() << "the name service gives loopback no letters";
    }
    raw_peer peer;
    // The port is the peer's real one, which leaves letter case as the only difference.
    recording_view view(
        target(), upper_case(loopback_host()) + u":" + from_utf8(std::to_string(peer.port())));
    start(view);

    ASSERT_TRUE(peer.connect(view.own_port()));
    EXPECT_TRUE(peer.closed_by_other_side());
    // After turning the peer away the receiver goes on waiting for its sender, so without this
    // request finish would block.
    cancel.request();
    finish();

    EXPECT_TRUE(view.messages.empty());
    expect_target_untouched();
}

TEST_F(receiving, a_sender_that_closes_before_its_header_leaves_nothing) {
    raw_peer sender;
    recording_view view(target(), sender.number());
    const unsigned old_port = view.own_port();
    start(view);

    ASSERT_TRUE(sender.connect(view.own_port()));
    // Three of the header's eight bytes, so the receiver is still reading the header when the
    // connection ends.
    sender.send({1, 2, 3});
    sender.close();
    finish();

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка в комуникацията"});
    // The bar first moves with a chunk, so a run that fails in the header leaves it alone.
    EXPECT_TRUE(view.positions.empty());
    EXPECT_NE(view.own_port(), old_port);
    EXPECT_LT(position_of(view.events, "renew"),
              position_of(view.events, "message грешка в комуникацията"));
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
    expect_target_untouched();
}

TEST_F(receiving, a_sender_that_closes_in_the_content_leaves_nothing_and_the_bar_at_zero) {
    raw_peer sender;
    recording_view view(target(), sender.number());
    start(view);

    ASSERT_TRUE(sender.connect(view.own_port()));
    sender.send(expected_header(10000));
    EXPECT_EQ(sender.receive(1).size(), 1u);
    // Of the 10000 announced bytes 5000 are sent: the first 4096 make a full chunk that is
    // acknowledged, and the other 904 leave the second one incomplete when the sender closes.
    sender.send(pattern_bytes(5000));
    EXPECT_EQ(sender.receive(1).size(), 1u);  // the first chunk's ack
    sender.close();
    finish();

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка в комуникацията"});
    // The first 0 is the position before chunk one, the second the return to rest; the incomplete
    // chunk adds none.
    EXPECT_EQ(view.positions, (std::vector<int>{0, 0}));
    const auto renew = position_of(view.events, "renew");
    // On failure the bar goes back right after the renewal, the reverse of a successful run, where
    // it does so before.
    EXPECT_EQ(view.events.at(renew + 1), "pos 0");
    EXPECT_TRUE(ends_with_run_ended(view.events, 1));
    expect_target_untouched();
}

TEST_F(receiving, a_reset_connection_ends_as_a_communication_error) {
    raw_peer sender;
    recording_view view(target(), sender.number());
    start(view);

    ASSERT_TRUE(sender.connect(view.own_port()));
    sender.send(expected_header(10000));
    EXPECT_EQ(sender.receive(1).size(), 1u);
    // Too few bytes for a chunk, so no acknowledgement is due and none is read before the reset.
    sender.send(pattern_bytes(100));
    sender.reset();
    finish();

    EXPECT_EQ(view.messages, std::vector<std::string>{"грешка в комуникацията"});
    EXPECT_EQ(view.renewals, 1);
    expect_target_untouched();
}

TEST_F(receiving, cancel_during_the_wait_shows_nothing_and_leaks_nothing) {
    recording_view view(target(), u"pc7:512");
    // Counted with the view's socket already open. The renewal swaps that socket for another, so
    // the count has to come back to the same figure.
    const std::size_t descriptors = open_descriptors();
    start(view);
    cancel.request();
    finish();

    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.renewals, 1);
    EXPECT_TRUE(ends_with_run_ended(view.events, 0));
    EXPECT_EQ(open_descriptors(), descriptors);
    expect_target_untouched();
}

TEST_F(receiving, cancel_during_a_transfer_shows_nothing_and_leaks_nothing) {
    raw_peer sender;
    recording_view view(target(), sender.number());
    // The scripted sender's socket is already part of this count and stays open until the second
    // one.
    const std::size_t descriptors = open_descriptors();
    start(view);

    ASSERT_TRUE(sender.connect(view.own_port()));
    sender.send(expected_header(10000));
    EXPECT_EQ(sender.receive(1).size(), 1u);
    sender.send(pattern_bytes(4096));
    EXPECT_EQ(sender.receive(1).size(), 1u);
    cancel.request();
    // The receiver has read everything that was sent, so its close arrives as an orderly end and
    // not as a reset.
    EXPECT_TRUE(sender.closed_by_other_side());
    finish();

    EXPECT_TRUE(view.messages.empty());
    // The cancel is taken at the first chunk's flush or at the next read, whichever comes
    // after it: the bar either never moved or moved and went back to 0.
    EXPECT_TRUE(view.positions.empty() || view.positions == (std::vector<int>{0, 0}))
        << testing::PrintToString(view.positions);
    EXPECT_EQ(view.renewals, 1);
    // A flush the cancel gave up on holds the file until the disk has done it.
    wait_for_flush_threads();
    EXPECT_EQ(open_descriptors(), descriptors);
    expect_target_untouched();
}

// A cancel that comes before the file is stored ends the run as cancelled, however close to
// the end: even with the last bytes already on their way, the last acknowledgement never
// leaves and the target stays as it was.
class receiving_to_the_end : public receiving, public testing::WithParamInterface<std::size_t> {};

TEST_P(receiving_to_the_end, a_cancel_before_the_store_still_abandons_the_run) {
    const std::size_t size = GetParam();
    raw_peer sender;
    recording_view view(target(), sender.number());
    start(view);

    ASSERT_TRUE(sender.connect(view.own_port()));
    const std::vector<unsigned char> content = pattern_bytes(size);
    std::size_t sent = 0;
    // An empty file has no chunk, so its header alone completes it. That header is therefore held
    // back until after the cancel.
    if (size > 0) {
        sender.send(expected_header(size));
        EXPECT_EQ(sender.receive(1).size(), 1u);
        // Stops with the last chunk unsent, also when it is a full one. For 4096 bytes the loop
        // does not run; for 10000 it sends two chunks and leaves sent at 8192, with 1808 bytes to
        // go.
        for (; size - sent > 4096; sent += 4096) {
            sender.send({content.begin() + sent, content.begin() + sent + 4096});
            // Reading each acknowledgement keeps the two sides in step, so at the cancel the
            // receiver lacks only the last chunk.
            EXPECT_EQ(sender.receive(1).size(), 1u);
        }
    }
    cancel.request();
    // The receiver may have dropped the connection already, in which case these bytes find it
    // gone; either way no acknowledgement may come.
    if (size > 0) {
        sender.try_send({content.begin() + sent, content.end()});
    } else {
        sender.try_send(expected_header(0));
    }
    // No acknowledgement, whether the connection ends in order or, with the bytes unread, in a
    // reset.
    EXPECT_TRUE(sender.receive(1).empty());
    finish();

    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.renewals, 1);
    expect_target_untouched();
}

// A stray connection whose address the name server never names: the receiver looks the
// peer up while it waits, and Cancel must not wait for a name server that does not answer.
TEST_F(receiving, cancel_abandons_the_lookup_of_a_peer_the_name_server_never_names) {
    const char* mount_namespace = std::getenv("HALVIK_MOUNT_NAMESPACE");
    // The test replaces the resolver's files and runs its own name server, which must not touch
    // the machine's real ones.
    if (!loopback_is_the_only_interface() || mount_namespace == nullptr ||
        std::string(mount_namespace) != "own")
        GTEST_SKIP() << "needs network and mount namespaces of its own";
    // Both must be in place before start, because the receiver's lookup has to reach the silent
    // server.
    const silent_resolver_files files;
    silent_name_server name_server;
    recording_view view(target(), u"pc7:512");
    start(view);

    raw_peer stray;
    ASSERT_TRUE(stray.connect(view.own_port()));
    // Makes sure that the cancel falls into the lookup; sent earlier, it would only interrupt the
    // wait for a connection.
    ASSERT_TRUE(name_server.wait_for_query()) << "the receiver never asked for the peer's name";
    const auto requested = std::chrono::steady_clock::now();
    cancel.request();
    finish();
    // Taken after finish, so the time covers the whole end of the run and not just the request.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - requested;

    EXPECT_LT(took.count(), 2.0);  // the name server would hold it for 30 s
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.renewals, 1);
    expect_target_untouched();
}

// No chunk, exactly one, and two full ones with a remainder: the cancel comes before the header,
// before the only chunk and before the third.
INSTANTIATE_TEST_SUITE_P(sizes, receiving_to_the_end, testing::Values(0, 4096, 10000));

}  // namespace
