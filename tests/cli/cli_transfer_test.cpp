#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_support.h"

namespace {

class cli_to_cli : public ::testing::TestWithParam<std::size_t> {};

// Both numbers are known in advance, so neither side asks anything: a script's use.
TEST_P(cli_to_cli, carries_a_file_with_ports_given_and_no_prompt) {
    cli_folder folder;
    const bytes content = pattern_bytes(GetParam(), 7);
    write_bytes(folder / "source", content);
    cli_pair pair(folder);
    ASSERT_TRUE(pair.start_receiver(folder / "target")) << pair.receiver().err();
    pair.start_sender(folder / "source");
    child_process& receiver = pair.receiver();
    child_process& sender = pair.sender();

    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(folder / "target"), content);
    EXPECT_EQ(sender.out(), "твоят номер: " + pair.sender_number() + "\n");
    // Standard output holds the number and, with --verbose, the summary: what a script reads.
    EXPECT_EQ(receiver.out().rfind("твоят номер: " + pair.receiver_number() +
                                       "\nполучен: " + (folder / "target").string() + ", " +
                                       std::to_string(GetParam()) + " байта, ",
                                   0),
              0u)
        << receiver.out();
    EXPECT_EQ(std::count(receiver.out().begin(), receiver.out().end(), '\n'), 2);
    // Success is silent; only the verbose receiver said something, with no terminal codes.
    EXPECT_EQ(sender.err(), "");
    EXPECT_EQ(receiver.err().find_first_of("\r\033"), std::string::npos) << receiver.err();
}

INSTANTIATE_TEST_SUITE_P(sizes, cli_to_cli,
                         ::testing::Values(std::size_t{0}, std::size_t{4097},
                                           std::size_t{3 * 1024 * 1024 + 123}));

class cli_in_flight : public ::testing::TestWithParam<const char*> {};

// The window changes nothing the receiver sees: the file arrives whole and both end silently.
TEST_P(cli_in_flight, carries_the_file_with_chunks_ahead_of_their_acks) {
    cli_folder folder;
    const bytes content = pattern_bytes(5 * 1024 * 1024 + 321, 11);
    write_bytes(folder / "source", content);
    cli_pair pair(folder);
    ASSERT_TRUE(pair.start_receiver(folder / "target")) << pair.receiver().err();
    pair.start_sender(folder / "source", {"--in-flight", GetParam()});

    EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
    EXPECT_EQ(pair.receiver().wait(), 0) << pair.receiver().err();
    EXPECT_EQ(read_bytes(folder / "target"), content);
    EXPECT_EQ(pair.sender().err(), "");
}

INSTANTIATE_TEST_SUITE_P(windows, cli_in_flight, ::testing::Values("1", "2", "64", "1024"),
                         [](const auto& info) { return std::string("window") + info.param; });

// A person at each end: each program shows its number and asks for the other's.
TEST(cli_prompts, each_side_asks_for_the_other_number_on_standard_input) {
    cli_folder folder;
    const bytes content = pattern_bytes(10000, 3);
    write_bytes(folder / "source", content);

    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--verbose"},
                           folder.environment());
    child_process sender({cli_binary(), "send", (folder / "source").string()},
                         folder.environment());
    const auto receiver_number = receiver.stdout_line("твоят номер: ");
    const auto sender_number = sender.stdout_line("твоят номер: ");
    ASSERT_TRUE(receiver_number && sender_number);
    ASSERT_TRUE(receiver.stderr_shows("номер на изпращач: "));
    ASSERT_TRUE(sender.stderr_shows("номер на получател: "));

    receiver.write_stdin("  " + number_of(*sender_number) + " \n");
    ASSERT_TRUE(receiver.stderr_line("чакам връзка от изпращача " + number_of(*sender_number)))
        << receiver.err();
    sender.write_stdin(number_of(*receiver_number) + "\n");

    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(folder / "target"), content);
    // The questions went to standard error: standard output holds only the numbers.
    EXPECT_EQ(receiver.out().rfind(*receiver_number + "\nполучен: ", 0), 0u) << receiver.out();
    EXPECT_EQ(sender.out(), *sender_number + "\n");
}

// The receiver takes only the typed sender: another program connecting first is turned
// away (with a line on standard error), and the right one still gets through.
TEST(cli_prompts, receiver_turns_away_a_sender_from_another_number) {
    cli_folder folder;
    const bytes content = pattern_bytes(5000, 4);
    write_bytes(folder / "source", content);
    cli_pair pair(folder);
    ASSERT_TRUE(pair.start_receiver(folder / "target")) << pair.receiver().err();
    child_process stranger(
        {cli_binary(), "send", (folder / "source").string(), "--to", pair.receiver_number()},
        folder.environment());
    EXPECT_EQ(stranger.wait(), 4);
    EXPECT_NE(stranger.err().find("грешка в комуникацията"), std::string::npos) << stranger.err();

    pair.start_sender(folder / "source");
    EXPECT_EQ(pair.sender().wait(), 0) << pair.sender().err();
    EXPECT_EQ(pair.receiver().wait(), 0) << pair.receiver().err();
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

}  // namespace
