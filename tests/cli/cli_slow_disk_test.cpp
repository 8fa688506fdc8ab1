// A signal while a chunk's flush waits for a slow disk: the run ends at once, and its new file
// with it; the process itself ends once the disk has done the flush it was given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_support.h"
#include "tests/support/held_disk.h"

namespace {

using steady = std::chrono::steady_clock;

struct slow_disk_case {
    int signal_number;
    bool named_new_files;  // the new file has a hidden name, as where no unnamed files exist
};

std::vector<std::string> names_on(const std::filesystem::path& disk) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) {
        const std::string name = entry.path().filename().string();
        if (name != "lost+found") names.push_back(name);
    }
    return names;
}

// Whether the process still runs, without reaping it.
bool still_runs(const child_process& process) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
               0 &&
           info.si_pid == 0;
}

bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = steady::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (steady::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

void PrintTo(const slow_disk_case& c, std::ostream* out) {
    *out << strsignal(c.signal_number) << (c.named_new_files ? ", named new files" : "");
}

class cli_slow_disk : public ::testing::TestWithParam<slow_disk_case> {};

TEST_P(cli_slow_disk, a_signal_during_a_flush_ends_the_run_before_the_flush_returns) {
    const slow_disk_case& c = GetParam();
    cli_folder folder;
    held_disk disk(folder.path());
    ASSERT_TRUE(disk.ready()) << "needs loop devices, mkfs.ext4 and a mount namespace";
    const auto target = disk.path() / "target";
    write_bytes(target, pattern_bytes(300, 2));

    std::vector<std::string> environment = folder.environment();
    if (c.named_new_files) environment.push_back("HALVIK_NAMED_NEW_FILES=1");
    scripted_sender scripted;
    child_process receiver(
        {cli_binary(), "receive", target.string(), "--from", scripted.number(), "--verbose"},
        environment);
    ASSERT_TRUE(scripted.connect_to(receiver)) << receiver.err();
    disk.hold();
    // Should the run stay in the flush, the disk goes on after a while, and the test fails.
    const release_at_deadline guard(disk, std::chrono::seconds(30));
    // The chunk is acknowledged before it is written; its flush then waits for the disk.
    ASSERT_TRUE(scripted.send_header_and_first_chunk(3 * 4096)) << receiver.err();
    ASSERT_TRUE(wait_for([&] { return disk.flush_waiting(); }));

    receiver.send_signal(c.signal_number);
    ASSERT_TRUE(receiver.stderr_line("halvik-cli: изчаквам диска")) << receiver.err();
    // The run is over while the flush still waits: the new file is gone, the target as it was,
    // and only the process is left, waiting for the disk.
    EXPECT_EQ(names_on(disk.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(read_bytes(target), pattern_bytes(300, 2));
    EXPECT_TRUE(still_runs(receiver));

    EXPECT_FALSE(guard.passed());
    disk.release();
    EXPECT_EQ(receiver.wait(), 128 + c.signal_number);
    EXPECT_EQ(receiver.err().find("грешка"), std::string::npos) << receiver.err();
    EXPECT_EQ(names_on(disk.path()), std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(signals, cli_slow_disk,
                         ::testing::Values(slow_disk_case{SIGINT, false},
                                           slow_disk_case{SIGTERM, false},
                                           slow_disk_case{SIGINT, true}),
                         [](const auto& info) {
                             return std::string(info.param.signal_number == SIGINT ? "sigint"
                                                                                   : "sigterm") +
                                    (info.param.named_new_files ? "_named" : "");
                         });

}  // namespace
