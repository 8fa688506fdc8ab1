#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <map>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "core/peer_number.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/cli/cli_support.h"

namespace {

struct unreadable_case {
    const char* name;
    const char* reason;  // the system's words, as the program gives them
};

class cli_unreadable_source : public ::testing::TestWithParam<unreadable_case> {};

// The file is looked at first: no socket, no number, no question, and the reason named.
TEST_P(cli_unreadable_source, fails_at_once_as_a_local_file_problem) {
    cli_folder folder;
    std::filesystem::create_directories(folder / "folder");
    write_bytes(folder / "file", pattern_bytes(10, 1));
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const std::map<std::string, std::filesystem::path> paths{
        {"missing", folder / "absent"},
        {"folder", folder / "folder"},
        {"under_a_file", folder / "file" / "x"},
        {"dangling_link", folder / "dangling"},
        {"fifo", folder / "fifo"},
        {"character_device", "/dev/null"}};
    const std::string path = paths.at(GetParam().name).string();
    // The system's reasons as the C locale words them.
    std::vector<std::string> environment = folder.environment();
    environment.push_back("LC_ALL=C");
    child_process sender({cli_binary(), "send", path}, environment);
    EXPECT_EQ(sender.wait(), 3);
    EXPECT_EQ(sender.err(), "грешка при отварянето на файла\nhalvik-cli: " + path + ": " +
                                GetParam().reason + "\n");
    EXPECT_EQ(sender.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    sources, cli_unreadable_source,
    ::testing::Values(unreadable_case{"missing", "No such file or directory"},
                      unreadable_case{"folder", "Is a directory"},
                      unreadable_case{"under_a_file", "Not a directory"},
                      unreadable_case{"dangling_link", "No such file or directory"},
                      unreadable_case{"fifo", "не е обикновен файл"},
                      unreadable_case{"character_device", "не е обикновен файл"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(cli_exit, refused_connection_is_a_network_problem) {
    cli_folder folder;
    write_bytes(folder / "source", pattern_bytes(100, 1));
    child_process sender({cli_binary(), "send", (folder / "source").string(), "--to",
                          "127.0.0.1:" + std::to_string(free_port())},
                         folder.environment());
    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(sender.err(), "опитът за свързване беше отхвърлен\n");
}

TEST(cli_exit, own_port_in_use_is_a_network_problem) {
    cli_folder folder;
    CSocket holder;
    ASSERT_TRUE(holder.Create(0));
    socket_end end;
    ASSERT_TRUE(local_number(holder, end));
    ASSERT_EQ(winsock::listen(holder.handle(), 1), 0);
    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--port",
                            std::to_string(end.port), "--from", "x:1"},
                           folder.environment());
    EXPECT_EQ(receiver.wait(), 4);
    EXPECT_NE(receiver.err().find(std::to_string(end.port)), std::string::npos) << receiver.err();
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

TEST(cli_exit, end_of_input_before_a_number_is_bad_usage) {
    cli_folder folder;
    child_process receiver({cli_binary(), "receive", (folder / "target").string()},
                           folder.environment());
    receiver.close_stdin();
    EXPECT_EQ(receiver.wait(), 2);
    EXPECT_NE(receiver.err().find("не е въведен номер на изпращач"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

// A scripted sender that sends the size header of a 10000-byte file, one whole chunk and a
// part of the next, then closes.
TEST(cli_exit, sender_closing_mid_file_leaves_no_partial_file) {
    cli_folder folder;
    const auto inbox = folder / "inbox";
    std::filesystem::create_directory(inbox);
    scripted_sender sender;

    child_process receiver({cli_binary(), "receive", (inbox / "target").string(), "--from",
                            sender.number(), "--verbose"},
                           folder.environment());
    ASSERT_TRUE(sender.connect_to(receiver)) << receiver.err();
    ASSERT_TRUE(sender.send_header_and_first_chunk(10000)) << receiver.err();
    // The receiver has written the first chunk by the time its next read waits; the cut-off
    // second one (the pattern going on) must take the first with it.
    const bytes chunks = pattern_bytes(4096 + 100, 9);
    ASSERT_EQ(sender.socket.Send(chunks.data() + 4096, 100), 100);
    sender.socket.Close();

    EXPECT_EQ(receiver.wait(), 4);
    // With --verbose the name form of the receiver's own number may come first, when its
    // lookup ended before the waiting line.
    std::string said = receiver.err();
    if (said.rfind("твоят номер по име: ", 0) == 0) said.erase(0, said.find('\n') + 1);
    EXPECT_EQ(said, "чакам връзка от изпращача " + sender.number() +
                        "\nгрешка в комуникацията\nhalvik-cli: изпращачът затвори връзката след "
                        "4096 от 10000 байта\n");
    EXPECT_TRUE(std::filesystem::is_empty(inbox));
}

class cli_abandon : public ::testing::TestWithParam<int> {};

// Ctrl-C, a kill and a closed terminal all abandon the wait the same way.
TEST_P(cli_abandon, while_waiting_leaves_nothing_behind) {
    cli_folder folder;
    const auto inbox = folder / "inbox";
    std::filesystem::create_directory(inbox);
    write_bytes(inbox / "target", pattern_bytes(300, 2));  // what was there stays
    child_process receiver({cli_binary(), "receive", (inbox / "target").string(), "--from",
                            own_host() + ":1", "--verbose"},
                           folder.environment());
    ASSERT_TRUE(receiver.stderr_line("чакам връзка от изпращача")) << receiver.err();
    receiver.send_signal(GetParam());
    EXPECT_EQ(receiver.wait(), 128 + GetParam());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inbox),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(read_bytes(inbox / "target"), pattern_bytes(300, 2));
    // The abandoned wait is no failure to report.
    EXPECT_EQ(receiver.err().find("грешка"), std::string::npos) << receiver.err();
}

INSTANTIATE_TEST_SUITE_P(signals, cli_abandon, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// Ctrl-C in the middle of a file: the run is abandoned like a failed one, and what was
// received so far is gone while the file that was there before stays.
TEST(cli_exit, ctrl_c_mid_file_leaves_the_old_target_alone) {
    cli_folder folder;
    const auto inbox = folder / "inbox";
    std::filesystem::create_directory(inbox);
    write_bytes(inbox / "target", pattern_bytes(300, 2));
    scripted_sender sender;

    child_process receiver({cli_binary(), "receive", (inbox / "target").string(), "--from",
                            sender.number(), "--verbose"},
                           folder.environment());
    ASSERT_TRUE(sender.connect_to(receiver)) << receiver.err();
    ASSERT_TRUE(sender.send_header_and_first_chunk(100000)) << receiver.err();
    // The receiver now waits for the second chunk, which never comes.
    receiver.send_signal(SIGINT);
    EXPECT_EQ(receiver.wait(), 130);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inbox),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(read_bytes(inbox / "target"), pattern_bytes(300, 2));
    EXPECT_EQ(receiver.err().find("грешка"), std::string::npos) << receiver.err();
}

TEST(cli_exit, ctrl_c_at_the_prompt_ends_before_anything_is_created) {
    cli_folder folder;
    child_process receiver({cli_binary(), "receive", (folder / "target").string()},
                           folder.environment());
    ASSERT_TRUE(receiver.stderr_shows("номер на изпращач: "));
    receiver.send_signal(SIGINT);
    EXPECT_EQ(receiver.wait(), 130);
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

// Signals while the file keeps flowing into a folder on the machine's disk, where every chunk
// waits for the disk: the sender never lets the receiver wait for the network, so only a run
// that looks at its cancel whether or not it had to wait can see the signal. Signals that
// come twice must not cut the clean-up short. The bound catches a signal that waits for the
// end of the 64 MiB file, which takes tens of seconds.
struct flowing_signals {
    int signal_number;
    int count;  // sent back to back
};

std::ostream& operator<<(std::ostream& out, const flowing_signals& row) {
    return out << row.count << "x" << strsignal(row.signal_number);
}

class cli_signal_while_flowing : public ::testing::TestWithParam<flowing_signals> {};

TEST_P(cli_signal_while_flowing, abandons_the_reception_at_once_and_leaves_nothing) {
    using steady = std::chrono::steady_clock;
    constexpr std::size_t chunks = 16384;
    const flowing_signals row = GetParam();
    cli_folder folder;
    const auto inbox = folder / "inbox";
    std::filesystem::create_directory(inbox);
    write_bytes(inbox / "target", pattern_bytes(300, 2));
    // A few rounds, to meet the signal at different points of a chunk's way.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        scripted_sender scripted;
        CSocket& sender = scripted.socket;
        child_process receiver({cli_binary(), "receive", (inbox / "target").string(), "--from",
                                scripted.number(), "--verbose"},
                               folder.environment());
        ASSERT_TRUE(scripted.connect_to(receiver)) << receiver.err();

        const auto header = size_header(chunks * 4096);
        ASSERT_EQ(sender.Send(header.data(), header.size()), 8);
        const bytes batch = pattern_bytes(16 * 4096, 9);
        ASSERT_EQ(sender.Send(batch.data(), batch.size()), static_cast<long>(batch.size()));
        unsigned char acks[17];
        for (std::size_t got = 0; got < sizeof acks;) {
            const long n = sender.Receive(acks + got, sizeof acks - got);
            ASSERT_GT(n, 0) << receiver.err();
            got += static_cast<std::size_t>(n);
        }
        for (int i = 0; i < row.count; ++i) receiver.send_signal(row.signal_number);
        const auto signalled = steady::now();
        for (std::size_t sent = 16; sent < chunks; sent += 16)
            if (sender.Send(batch.data(), batch.size()) == SOCKET_ERROR) break;
        const double seconds = std::chrono::duration<double>(steady::now() - signalled).count();

        EXPECT_EQ(receiver.wait(), 128 + row.signal_number);
        EXPECT_LT(seconds, 2.0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inbox),
                                std::filesystem::directory_iterator()),
                  1);
        EXPECT_EQ(read_bytes(inbox / "target"), pattern_bytes(300, 2));
        EXPECT_EQ(receiver.err().find("грешка"), std::string::npos) << receiver.err();
    }
}

INSTANTIATE_TEST_SUITE_P(signals, cli_signal_while_flowing,
                         ::testing::Values(flowing_signals{SIGINT, 1}, flowing_signals{SIGTERM, 1},
                                           flowing_signals{SIGINT, 2}, flowing_signals{SIGTERM, 3}),
                         [](const auto& info) {
                             return std::string(info.param.signal_number == SIGINT ? "sigint"
                                                                                   : "sigterm") +
                                    "_" + std::to_string(info.param.count);
                         });

// The sending side: a receiver that acknowledges every chunk at once, so that the sender's
// acknowledgement is nearly always there when it looks. The signal still ends the run.
class cli_signal_while_sending : public ::testing::TestWithParam<int> {};

TEST_P(cli_signal_while_sending, abandons_the_transfer_at_once) {
    using steady = std::chrono::steady_clock;
    const int signal_number = GetParam();
    cli_folder folder;
    const bytes content = pattern_bytes(16 << 20, 4);
    write_bytes(folder / "source", content);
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
    ASSERT_TRUE(read_exactly(8));
    ASSERT_EQ(connection.Send(&ack, 1), 1);
    std::optional<steady::time_point> signalled;
    std::size_t chunks = 0;
    while (read_exactly(4096)) {
        if (++chunks == 16) {
            sender.send_signal(signal_number);
            signalled = steady::now();
        }
        if (connection.Send(&ack, 1) != 1) break;
    }
    ASSERT_TRUE(signalled) << "the file was carried before the signal";
    const double seconds = std::chrono::duration<double>(steady::now() - *signalled).count();
    EXPECT_EQ(sender.wait(), 128 + signal_number);
    EXPECT_LT(seconds, 2.0);
    EXPECT_LT(chunks, content.size() / 4096);
    EXPECT_EQ(read_bytes(folder / "source"), content);
    EXPECT_EQ(sender.err().find("грешка"), std::string::npos) << sender.err();
}

INSTANTIATE_TEST_SUITE_P(signals, cli_signal_while_sending,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
