#include <sys/mount.h>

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
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "needs a mount namespace of its own";
    struct unmount {
        std::filesystem::path path;
        ~unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount_at_end{small};
    write_bytes(folder / "source", pattern_bytes(2 * 1024 * 1024 + 5, 8));
    const std::string host = own_host();
    const std::string receiver_port = std::to_string(free_port());
    const std::string sender_port = std::to_string(free_port());

    child_process receiver({cli_binary(), "receive", (small / "target").string(), "--port",
                            receiver_port, "--from", host + ":" + sender_port, "--verbose"},
                           folder.environment());
    ASSERT_TRUE(receiver.stderr_line("чакам връзка")) << receiver.err();
    child_process sender({cli_binary(), "send", (folder / "source").string(), "--port", sender_port,
                          "--to", host + ":" + receiver_port, "--in-flight", GetParam()},
                         folder.environment());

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
