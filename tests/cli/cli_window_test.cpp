#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_support.h"

namespace {

class cli_window_failure : public ::testing::TestWithParam<const char*> {};

// A receiver whose disk fills mid-file stops taking chunks and closes. The sender ends the
// same way whatever its window: window 1 is the lock-step run the others are held to.
TEST_P(cli_window_failure, receiver_stopping_mid_file_ends_the_sender_as_in_lock_step) {
    cli_folder folder;
    const auto small = folder / "small";
    std::filesystem::create_directory(small);
    const scoped_tmpfs own(small, "size=64k");
    ASSERT_TRUE(own.mounted) << "needs a mount namespace of its own";
    write_bytes(folder / "source", pattern_bytes(2 * 1024 * 1024 + 5, 8));
    cli_pair pair(folder);
    ASSERT_TRUE(pair.start_receiver(small / "target")) << pair.receiver().err();
    pair.start_sender(folder / "source", {"--in-flight", GetParam()});
    child_process& receiver = pair.receiver();
    child_process& sender = pair.sender();

    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_NE(receiver.err().find("грешка при записа на данни във файла\n"), std::string::npos)
        << receiver.err();
    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(sender.err(), "грешка в комуникацията\n");
    EXPECT_TRUE(std::filesystem::is_empty(small));
}

INSTANTIATE_TEST_SUITE_P(windows, cli_window_failure, ::testing::Values("1", "64", "1024"),
                         [](const auto& info) { return std::string("window") + info.param; });

}  // namespace
