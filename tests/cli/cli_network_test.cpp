#include <gtest/gtest.h>

#include <string>

#include "core/peer_number.h"
#include "core/text.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/cli/cli_support.h"

namespace {

// The own number is made for copying; typed back into the same program, the connect reaches
// its own socket and must not pass for a transfer.
TEST(cli_network, sending_to_its_own_number_is_a_refused_connection) {
    cli_folder folder;
    write_bytes(folder / "source", pattern_bytes(5000, 1));
    const std::string port = std::to_string(free_port());
    child_process sender({cli_binary(), "send", (folder / "source").string(), "--port", port,
                          "--to", own_host() + ":" + port},
                         folder.environment());
    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(sender.err(), "опитът за свързване беше отхвърлен\n");
}

// A script that runs the same transfer again on the same fixed ports at once: the first
// run's connection still lingers in TIME_WAIT on one side or the other.
TEST(cli_network, two_runs_in_a_row_on_the_same_ports) {
    cli_folder folder;
    cli_pair pair(folder);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const bytes content = pattern_bytes(10000 + static_cast<std::size_t>(run), 2);
        write_bytes(folder / "source", content);
        ASSERT_TRUE(pair.start_receiver(folder / "target")) << pair.receiver().err();
        pair.start_sender(folder / "source");
        EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
        EXPECT_EQ(pair.receiver().wait(), 0) << pair.receiver().err();
        EXPECT_EQ(read_bytes(folder / "target"), content);
    }
}

// Every connection turned away is shown with both forms of its number, so the user sees at
// once what to type; the right sender still gets through afterwards.
TEST(cli_network, each_connection_turned_away_is_shown_in_both_forms) {
    cli_folder folder;
    const bytes content = pattern_bytes(3000, 5);
    write_bytes(folder / "source", content);
    // Not verbose: the lines come all the same.
    cli_pair pair(folder);
    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--port",
                            pair.receiver_port, "--from", pair.sender_number()},
                           folder.environment());
    ASSERT_TRUE(receiver.stdout_line("твоят номер: "));

    for (int stranger_number = 0; stranger_number < 2; ++stranger_number) {
        CSocket stranger;
        ASSERT_TRUE(stranger.Create(0));
        socket_end dotted, named;
        ASSERT_TRUE(local_number(stranger, dotted));
        ASSERT_TRUE(local_name(stranger, named));
        // The connect can come before the receiver listens; it is refused then, and tried again.
        while (
            !stranger.Connect(pair.host, static_cast<unsigned>(std::stoul(pair.receiver_port)))) {
            ASSERT_EQ(WSAGetLastError(), WSAECONNREFUSED);
            ASSERT_TRUE(stranger.Create(0));
            ASSERT_TRUE(local_number(stranger, dotted));
            ASSERT_TRUE(local_name(stranger, named));
        }
        std::string expected = "отхвърлена връзка от " + to_utf8(format_peer_number(named));
        if (named.host != dotted.host) expected += " (" + to_utf8(format_peer_number(dotted)) + ")";
        const auto line = receiver.stderr_line(expected);
        ASSERT_TRUE(line) << receiver.err();
        EXPECT_EQ(*line, expected);
    }

    pair.start_sender(folder / "source");
    EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(folder / "target"), content);
    // One line for each, and none for the sender that was taken.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = receiver.err().find("отхвърлена", at)) != std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, 2u) << receiver.err();
}

}  // namespace
