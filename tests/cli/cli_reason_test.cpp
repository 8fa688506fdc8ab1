#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/cli/cli_support.h"

namespace {

// How a scripted receiver ends the connection of a sender of a 100000-byte file.
struct receiver_end_case {
    const char* name;
    int chunks_taken;  // -1: not even the header is acknowledged
    bool reset;        // reset instead of an orderly close
    const char* line;  // what the sender says after the message of the windows
};

void reset_on_close(CSocket& socket) {
    const linger hard{1, 0};
    ::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

class cli_sender_told : public ::testing::TestWithParam<receiver_end_case> {};

// The sender says what the receiver did to the connection and how far the file had got, and,
// for a size never acknowledged, what it likely means.
TEST_P(cli_sender_told, what_the_receiver_did_to_the_connection) {
    const receiver_end_case& c = GetParam();
    cli_folder folder;
    write_bytes(folder / "source", pattern_bytes(100000, 5));
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    winsock::socket_address own;
    ASSERT_EQ(winsock::getsockname(listener.handle(), own), 0);
    child_process sender({cli_binary(), "send", (folder / "source").string(), "--to",
                          "127.0.0.1:" + std::to_string(winsock::port_of(own))},
                         folder.environment());
    CSocket connection;
    ASSERT_TRUE(listener.Accept(connection));
    const auto read_exactly = [&](std::size_t count) {
        unsigned char piece[4096];
        for (std::size_t got = 0; got < count;) {
            const long n = connection.Receive(piece, std::min(sizeof piece, count - got));
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    const unsigned char ack = 1;
    // Everything the sender sent is read before the end, so a close is an orderly one.
    ASSERT_TRUE(read_exactly(8));
    if (c.chunks_taken >= 0) {
        ASSERT_EQ(connection.Send(&ack, 1), 1);
        for (int chunk = 0; chunk < c.chunks_taken; ++chunk) {
            ASSERT_TRUE(read_exactly(4096));
            ASSERT_EQ(connection.Send(&ack, 1), 1);
        }
        ASSERT_TRUE(read_exactly(4096));
    }
    if (c.reset) reset_on_close(connection);
    connection.Close();

    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(sender.err(), std::string("грешка в комуникацията\nhalvik-cli: ") + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    ends, cli_sender_told,
    ::testing::Values(
        receiver_end_case{"closed_before_the_size_was_acknowledged", -1, false,
                          "получателят затвори връзката, без да потвърди размера на файла (100000 "
                          "байта): или чака друг номер на изпращач, или няма място за файла, или "
                          "двете начални стойности вероятно се различават"},
        receiver_end_case{"reset_before_the_size_was_acknowledged", -1, true,
                          "получателят прекъсна връзката, без да потвърди размера на файла (100000 "
                          "байта): или чака друг номер на изпращач, или няма място за файла, или "
                          "двете начални стойности вероятно се различават"},
        receiver_end_case{"closed_mid_file", 2, false,
                          "получателят затвори връзката след 8192 от 100000 байта"},
        receiver_end_case{"reset_mid_file", 2, true,
                          "получателят прекъсна връзката след 8192 от 100000 байта"}),
    [](const auto& info) { return std::string(info.param.name); });

// The receiver's side of the same: a sender that resets the connection mid-file, or closes
// it before its size header is whole.
struct sender_end_case {
    const char* name;
    bool first_chunk_sent;
    const char* line;
};

class cli_receiver_told : public ::testing::TestWithParam<sender_end_case> {};

TEST_P(cli_receiver_told, what_the_sender_did_to_the_connection) {
    const sender_end_case& c = GetParam();
    cli_folder folder;
    scripted_sender sender;
    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--from",
                            sender.number(), "--verbose"},
                           folder.environment());
    ASSERT_TRUE(sender.connect_to(receiver)) << receiver.err();
    if (c.first_chunk_sent) {
        ASSERT_TRUE(sender.send_header_and_first_chunk(100000)) << receiver.err();
        reset_on_close(sender.socket);
    } else {
        const auto header = size_header(100000);
        ASSERT_EQ(sender.socket.Send(header.data(), 5), 5);
    }
    sender.socket.Close();

    EXPECT_EQ(receiver.wait(), 4);
    const std::string expected =
        std::string("грешка в комуникацията\nhalvik-cli: ") + c.line + "\n";
    const std::string& said = receiver.err();
    ASSERT_GE(said.size(), expected.size()) << said;
    EXPECT_EQ(said.substr(said.size() - expected.size()), expected) << said;
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

INSTANTIATE_TEST_SUITE_P(
    ends, cli_receiver_told,
    ::testing::Values(
        sender_end_case{"closed_within_the_size_header", false,
                        "изпращачът затвори връзката, преди размерът на файла да бъде потвърден"},
        sender_end_case{"reset_mid_file", true,
                        "изпращачът прекъсна връзката след 4096 от 100000 байта"}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket error that the windows have no text for is given with its meaning, not as a bare
// code: a route that says the host cannot be reached.
TEST(cli_bare_socket_error, gets_its_meaning) {
    if (!loopback_is_the_only_interface()) GTEST_SKIP() << "changes routes: needs a namespace";
    ASSERT_EQ(std::system("ip route replace unreachable 192.0.2.0/24"), 0);
    cli_folder folder;
    write_bytes(folder / "source", pattern_bytes(100, 1));
    std::vector<std::string> environment = folder.environment();
    environment.push_back("LC_ALL=C");
    child_process sender(
        {cli_binary(), "send", (folder / "source").string(), "--to", "192.0.2.1:9"}, environment);
    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(sender.err(), "грешка 10065: No route to host\n");
}

}  // namespace
