// A receiver waiting for its sender is hit by a thousand connections from the wrong port, or
// by five thousand from as many addresses while the name server holds every lookup. Each must
// be closed, nothing may pile up, and the right sender must still get its file through whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "reliability_support.h"
#include "sessions/peer_name_lookups.h"
#include "sessions/send_session.h"
#include "tests/platform/silent_resolver.h"
#include "tests/sessions/held_name_server.h"
#include "tests/support/connection_from.h"

namespace {

constexpr std::chrono::seconds generous{20};

TEST(connection_flood, wrong_ports_are_turned_away_and_the_sender_gets_through) {
    scratch_folder scratch;
    const auto source = scratch.path() / "source.bin";
    const auto target = scratch.path() / "received.bin";
    const bytes content = pattern_bytes(3 * 4096 + 17);
    write_bytes(source, content);

    test_view receiver;
    test_view sender;
    receiver.file_name() = widen(target.string());
    sender.file_name() = widen(source.string());
    receiver.peer_number() = sender.own_number();
    sender.peer_number() = receiver.own_number();
    const unsigned port = receiver.own_port();
    ASSERT_NE(port, 0u);

    const std::size_t descriptors = open_descriptors();
    {
        background_receive run(receiver);
        for (int i = 0; i < 1000; ++i) {
            CSocket intruder;
            ASSERT_TRUE(intruder.Create(0));
            ASSERT_TRUE(intruder.Connect("127.0.0.1", port)) << "connection " << i;
            // Closed without a byte: an orderly end, or a reset if the close raced ahead.
            unsigned char byte = 0;
            ASSERT_LE(intruder.Receive(&byte, 1), 0) << "connection " << i;
        }
        run_send(sender);
    }

    EXPECT_TRUE(receiver.messages.empty());
    EXPECT_TRUE(sender.messages.empty());
    EXPECT_EQ(read_bytes(target), content);
    EXPECT_EQ(receiver.renewals, 1);
    // The name of the connections' address was looked up beside the wait, for telling.
    EXPECT_TRUE(peer_name_lookups::wait_until_none_running(generous));
    EXPECT_EQ(open_descriptors(), descriptors);
}

// Every address a lookup of its own that never ends: at most a few run, each holding a thread
// and a descriptor, and the rest are turned away without one.
TEST(connection_flood, from_addresses_whose_lookups_hang_leaves_threads_and_descriptors_bounded) {
    const silent_resolver_files files;
    held_name_server name_server;
    scratch_folder scratch;
    const auto source = scratch.path() / "source.bin";
    const auto target = scratch.path() / "received.bin";
    const bytes content = pattern_bytes(2 * 4096 + 5);
    write_bytes(source, content);

    test_view receiver;
    test_view sender;
    receiver.file_name() = widen(target.string());
    sender.file_name() = widen(source.string());
    // The dotted number: the sender needs no lookup to be known.
    receiver.peer_number() = sender.own_number();
    sender.peer_number() = receiver.own_number();
    const unsigned port = receiver.own_port();

    const std::size_t descriptors = open_descriptors();
    const std::size_t threads = running_threads();
    std::size_t most_descriptors = 0, most_threads = 0;
    std::chrono::duration<double> sending{};
    {
        background_receive run(receiver);
        for (int i = 0; i < 5000; ++i) {
            const std::string address =
                "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            connection_from stray(address, port);
            ASSERT_TRUE(stray.connected()) << address;
            ASSERT_TRUE(stray.closed_by_other_side()) << address;
            most_descriptors = std::max(most_descriptors, open_descriptors());
            most_threads = std::max(most_threads, running_threads());
        }
        EXPECT_EQ(peer_name_lookups::running(), peer_name_lookups::max_running);
        const auto started = std::chrono::steady_clock::now();
        run_send(sender);
        sending = std::chrono::steady_clock::now() - started;
    }

    EXPECT_TRUE(receiver.messages.empty());
    EXPECT_TRUE(sender.messages.empty());
    EXPECT_EQ(read_bytes(target), content);
    EXPECT_LT(sending.count(), 2.0);
    // Each lookup a thread and the name service's socket; the run a thread, and a few
    // descriptors (the new file, the connection, what wakes its wait) beside the test's stray.
    const auto lookups = static_cast<std::size_t>(peer_name_lookups::max_running);
    EXPECT_LE(most_threads, threads + 2 + lookups);
    EXPECT_LE(most_descriptors, descriptors + lookups + 16);
    name_server.release(std::nullopt);
    EXPECT_TRUE(peer_name_lookups::wait_until_none_running(generous));
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
