#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>

#include "tests/cli/cli_support.h"

namespace {

struct standard_output_case {
    const char* name;
    std::size_t size;
    bool appended_to_a_file;  // `>> file` instead of a pipe
};

class cli_to_standard_output : public ::testing::TestWithParam<standard_output_case> {};

// `receive -` puts the file's bytes, and nothing else, on standard output, written in place:
// a pipe gets exactly the file, a file opened for appending keeps what it held. The own
// number and the summary go to standard error.
TEST_P(cli_to_standard_output, carries_only_the_files_bytes) {
    const standard_output_case& c = GetParam();
    cli_folder folder;
    const bytes content = pattern_bytes(c.size, 21);
    write_bytes(folder / "source", content);
    const bytes before = pattern_bytes(100, 22);
    const auto out_file = folder / "out";
    if (c.appended_to_a_file) write_bytes(out_file, before);
    cli_pair pair(folder);
    std::unique_ptr<child_process> shell;
    if (c.appended_to_a_file) {
        std::vector<std::string> environment = folder.environment();
        environment.push_back("OUT=" + out_file.string());
        shell = std::make_unique<child_process>(
            std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" \"$@\" >>\"$OUT\"", cli_binary(),
                                     "receive", "-", "--port", pair.receiver_port, "--from",
                                     pair.sender_number(), "--verbose"},
            environment);
        ASSERT_TRUE(shell->stderr_line("чакам връзка от изпращача " + pair.sender_number()))
            << shell->err();
    } else {
        ASSERT_TRUE(pair.start_receiver("-")) << pair.receiver().err();
    }
    child_process& receiver = c.appended_to_a_file ? *shell : pair.receiver();
    pair.start_sender(folder / "source");

    // The receiver's standard output is read while it is waited for: a pipe holds less than
    // the file.
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
    if (c.appended_to_a_file) {
        bytes expected = before;
        expected.insert(expected.end(), content.begin(), content.end());
        EXPECT_EQ(read_bytes(out_file), expected);
        EXPECT_EQ(receiver.out(), "");
    } else {
        EXPECT_EQ(receiver.out(), std::string(content.begin(), content.end()));
    }
    const std::string& said = receiver.err();
    EXPECT_EQ(said.rfind("твоят номер: " + pair.receiver_number() + "\n", 0), 0u) << said;
    EXPECT_NE(said.find("\nполучен: -, " + std::to_string(c.size) + " байта, "), std::string::npos)
        << said;
}

INSTANTIATE_TEST_SUITE_P(targets, cli_to_standard_output,
                         ::testing::Values(standard_output_case{"empty_file_to_a_pipe", 0, false},
                                           standard_output_case{"to_a_pipe", 1048576 + 123, false},
                                           standard_output_case{"appended_to_a_file", 200000,
                                                                true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A standard output closed, or open for reading only, is told before the own number.
TEST(cli_to_standard_output_closed, fails_before_the_own_number) {
    cli_folder folder;
    std::vector<std::string> environment = folder.environment();
    environment.push_back("LC_ALL=C");
    child_process receiver({"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", cli_binary(), "receive", "-",
                            "--from", own_host() + ":1"},
                           environment);
    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_EQ(receiver.err(),
              "грешка при отварянето на файла\nhalvik-cli: -: Bad file descriptor\n");
}

// A pipe or a device is written in place; the summary counts the bytes written, not whole
// chunks.
TEST(cli_in_place, summary_counts_the_bytes_written_into_a_pipe) {
    cli_folder folder;
    const std::size_t size = 200000;
    const bytes content = pattern_bytes(size, 23);
    write_bytes(folder / "source", content);
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Its reader is there before the receiver opens it, and reads once the receiver waits.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    cli_pair pair(folder);
    ASSERT_TRUE(pair.start_receiver(fifo)) << pair.receiver().err();
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    auto drained = std::async(std::launch::async, [reader] {
        std::string got;
        char piece[65536];
        for (ssize_t n; (n = ::read(reader, piece, sizeof piece)) > 0;)
            got.append(piece, static_cast<std::size_t>(n));
        ::close(reader);
        return got;
    });
    pair.start_sender(folder / "source");
    EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
    EXPECT_EQ(pair.receiver().wait(), 0) << pair.receiver().err();
    EXPECT_EQ(drained.get(), std::string(content.begin(), content.end()));
    EXPECT_NE(pair.receiver().out().find("\nполучен: " + fifo.string() + ", 200000 байта, "),
              std::string::npos)
        << pair.receiver().out();
}

}  // namespace
