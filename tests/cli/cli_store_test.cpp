#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cli/cli_support.h"

namespace {

// A receiver killed outright has no chance to clean up: what it leaves must be invisible, or
// be taken away by the next reception into the same folder.
enum class moment { waiting, mid_transfer };

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class cli_killed : public testing::TestWithParam<std::tuple<moment, bool>> {};

TEST_P(cli_killed, receiver_leaves_nothing_that_outlasts_the_next_reception) {
    const auto [when, named_new_files] = GetParam();
    cli_folder folder;
    const auto inbox = folder / "inbox";
    std::filesystem::create_directory(inbox);
    // A file system of the test's own that has unnamed files, whatever holds the temporary
    // folder.
    const scoped_tmpfs own(inbox, "size=1m");
    ASSERT_TRUE(own.mounted) << "needs a mount namespace of its own";
    write_bytes(inbox / "target", pattern_bytes(300, 2));
    std::vector<std::string> environment = folder.environment();
    // The way a file system without unnamed files goes.
    if (named_new_files) environment.push_back("HALVIK_NAMED_NEW_FILES=1");
    scripted_sender sender;
    const std::vector<std::string> argv = {
        cli_binary(), "receive",       (inbox / "target").string(),
        "--from",     sender.number(), "--verbose"};
    {
        child_process receiver(argv, environment);
        ASSERT_TRUE(receiver.stdout_line("твоят номер: "));
        ASSERT_TRUE(receiver.stderr_line("чакам връзка")) << receiver.err();
        if (when == moment::mid_transfer) {
            ASSERT_TRUE(sender.connect_to(receiver)) << receiver.err();
            ASSERT_TRUE(sender.send_header_and_first_chunk(100000)) << receiver.err();
        }
        receiver.send_signal(SIGKILL);
        EXPECT_EQ(receiver.wait(), 128 + SIGKILL);
    }
    sender.socket.Close();
    const std::vector<std::string> after_kill = names_in(inbox);
    EXPECT_EQ(read_bytes(inbox / "target"), pattern_bytes(300, 2));
    if (!named_new_files) {
        EXPECT_EQ(after_kill, std::vector<std::string>{"target"});
        return;
    }
    ASSERT_EQ(after_kill.size(), 2u);
    const std::string left_behind = after_kill[0];
    EXPECT_EQ(left_behind.rfind(".target.halvik-", 0), 0u) << left_behind;

    // The next reception into the folder: once it waits, the file left behind is gone and
    // only its own new file is there; abandoned, it takes that with it.
    child_process next(argv, environment);
    ASSERT_TRUE(next.stderr_line("чакам връзка")) << next.err();
    const std::vector<std::string> while_waiting = names_in(inbox);
    ASSERT_EQ(while_waiting.size(), 2u);
    EXPECT_NE(while_waiting[0], left_behind);
    next.send_signal(SIGINT);
    EXPECT_EQ(next.wait(), 130);
    EXPECT_EQ(names_in(inbox), std::vector<std::string>{"target"});
    EXPECT_EQ(read_bytes(inbox / "target"), pattern_bytes(300, 2));
}

INSTANTIATE_TEST_SUITE_P(
    moments, cli_killed,
    testing::Combine(testing::Values(moment::waiting, moment::mid_transfer), testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == moment::waiting ? "waiting"
                                                                      : "mid_transfer") +
               (std::get<1>(info.param) ? "_named_new_file" : "_unnamed_new_file");
    });

// A disk too small for the file is a local file problem at the receiver, found before it
// acknowledges the size, and a size never acknowledged at the sender, which must not hear that
// the file arrived; a target that was there before stays. The sender ends the same way
// whatever its window: window 1 is the lock-step run the others are held to.
struct full_disk_case {
    const char* name;
    std::size_t source_size;
    bool target_there_before;
    const char* in_flight;  // nullptr: the default window
};

class cli_full_disk : public testing::TestWithParam<full_disk_case> {};

TEST_P(cli_full_disk, fails_both_ends_and_leaves_the_folder_as_it_was) {
    const full_disk_case& c = GetParam();
    cli_folder folder;
    const auto small = folder / "small";
    std::filesystem::create_directory(small);
    const scoped_tmpfs own(small, "size=64k");
    ASSERT_TRUE(own.mounted) << "needs a mount namespace of its own";
    if (c.target_there_before) write_bytes(small / "target", pattern_bytes(10, 6));
    write_bytes(folder / "source", pattern_bytes(c.source_size, 6));
    // The system's reasons as the C locale words them.
    cli_pair pair(folder, {"LC_ALL=C"});
    ASSERT_TRUE(pair.start_receiver(small / "target")) << pair.receiver().err();
    if (c.in_flight != nullptr)
        pair.start_sender(folder / "source", {"--in-flight", c.in_flight});
    else
        pair.start_sender(folder / "source");
    child_process& receiver = pair.receiver();
    child_process& sender = pair.sender();

    EXPECT_EQ(receiver.wait(), 3);
    // The size the sender announced against the room there was, before any chunk.
    EXPECT_NE(receiver.err().find("грешка при записа на данни във файла\nизпращачът обяви " +
                                  std::to_string(c.source_size) + " байта, а мястото за файла е "),
              std::string::npos)
        << receiver.err();
    EXPECT_EQ(sender.wait(), 4);
    // The sender hears of no disk, only of a size that was never acknowledged.
    const std::string& said = sender.err();
    EXPECT_EQ(said.rfind("грешка в комуникацията\nhalvik-cli: получателят затвори връзката, без "
                         "да потвърди размера на файла (" +
                             std::to_string(c.source_size) + " байта)",
                         0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    if (c.target_there_before) {
        EXPECT_EQ(names_in(small), std::vector<std::string>{"target"});
        EXPECT_EQ(read_bytes(small / "target"), pattern_bytes(10, 6));
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(small));
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, cli_full_disk,
    testing::Values(full_disk_case{"on_the_last_chunk", 65537, false, nullptr},
                    full_disk_case{"with_a_target_there_before", 200000, true, nullptr},
                    full_disk_case{"mid_file_window1", 2 * 1024 * 1024 + 5, false, "1"},
                    full_disk_case{"mid_file_window64", 2 * 1024 * 1024 + 5, false, "64"},
                    full_disk_case{"mid_file_window1024", 2 * 1024 * 1024 + 5, false, "1024"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
