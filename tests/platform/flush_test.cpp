// A flush that waits beside the run, on a disk whose flushes the test holds: a cancel ends the
// wait at once, the flush goes on to its end, and the program learns when it has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/flush_thread.h"
#include "tests/support/held_disk.h"
#include "tests/support/temp_folder.h"

namespace {

using steady = std::chrono::steady_clock;

// Through the file's flusher, as CFile flushes, and on the flush thread itself.
enum class backend { chosen, own_thread };

class flusher {
  public:
    explicit flusher(backend which) {
        if (which == backend::chosen)
            chosen_ = std::make_unique<file_flusher>();
        else
            thread_ = std::make_unique<flush_thread>();
    }
    std::optional<int> flush(int fd) { return chosen_ ? chosen_->flush(fd) : thread_->flush(fd); }
    void release() {
        chosen_.reset();
        thread_.reset();
    }

  private:
    std::unique_ptr<file_flusher> chosen_;
    std::unique_ptr<flush_thread> thread_;
};

class flushes : public testing::TestWithParam<backend> {};

TEST_P(flushes, a_cancel_ends_the_wait_and_the_flush_goes_on_to_its_end) {
    temp_folder folder;
    held_disk disk(folder.path());
    ASSERT_TRUE(disk.ready()) << "needs loop devices, mkfs.ext4 and a mount namespace";
    const int fd = ::open((disk.path() / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const bytes content = pattern_bytes(8192);
    cancel_token token;
    const cancel_scope scope(token);
    flusher waiting(GetParam());
    ASSERT_EQ(waiting.flush(fd), std::optional<int>(0));  // one that is not held

    disk.hold();
    const release_at_deadline guard(disk, std::chrono::seconds(30));
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    std::thread canceller([&] {
        const auto deadline = steady::now() + std::chrono::seconds(30);
        while (!disk.flush_waiting() && steady::now() < deadline) std::this_thread::yield();
        token.request();
    });
    const std::optional<int> flushed = waiting.flush(fd);
    canceller.join();
    EXPECT_EQ(flushed, std::nullopt);

    // The flush goes on without the run, until the disk has done it.
    ::close(fd);
    waiting.release();
    EXPECT_TRUE(given_up_flush_pending());
    disk.release();
    wait_for_flush_threads();
    EXPECT_FALSE(given_up_flush_pending());
    EXPECT_FALSE(guard.passed());
}

INSTANTIATE_TEST_SUITE_P(backends, flushes, testing::Values(backend::chosen, backend::own_thread),
                         [](const auto& info) {
                             return std::string(info.param == backend::chosen ? "chosen"
                                                                              : "own_thread");
                         });

}  // namespace
