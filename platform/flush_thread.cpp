#include "platform/flush_thread.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/all_signals_blocked.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/file_support.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"

// The hand-over costs four system calls per flush and no more: the run wakes the thread, the
// thread's wait returns, the thread wakes the run, the run's wait returns. That is why the
// run waits on futex words (its own and its cancel token's together, futex_waitv) rather
// than on descriptors, which would add a write, a poll and a read.

static_assert(sizeof(std::atomic<std::uint32_t>) == 4 &&
              std::atomic<std::uint32_t>::is_always_lock_free);

namespace {

std::atomic<unsigned> live_threads{0};
std::atomic<unsigned> given_up{0};  // flushes whose file was let go of before they returned

// Every program waits for the flushes it gave up on before it ends, so that its exit never
// cuts one short (for the kernel's own flushes, the kernel would wait too).
struct flushes_awaited_at_exit {
    ~flushes_awaited_at_exit() { wait_for_flush_threads(); }
} awaited_at_exit;

void wake_all(std::atomic<std::uint32_t>& word) noexcept {
    ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while word holds seen (and, when given, the token's word holds token_seen), at most
// interval_ms. False when the time ran out.
bool wait_while(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                const std::atomic<std::uint32_t>* token_word, std::uint32_t token_seen,
                int interval_ms) noexcept {
    static std::atomic<bool> no_waitv{false};
    if (token_word != nullptr && !no_waitv.load(std::memory_order_relaxed)) {
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += interval_ms / 1000;
        deadline.tv_nsec += static_cast<long>(interval_ms % 1000) * 1000000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        constexpr std::uint32_t flags = FUTEX_32 | FUTEX_PRIVATE_FLAG;
        futex_waitv waiters[2]{};
        waiters[0].val = seen;
        waiters[0].uaddr = reinterpret_cast<std::uintptr_t>(&word);
        waiters[0].flags = flags;
        waiters[1].val = token_seen;
        waiters[1].uaddr = reinterpret_cast<std::uintptr_t>(token_word);
        waiters[1].flags = flags;
        if (::syscall(SYS_futex_waitv, waiters, 2, 0, &deadline, CLOCK_MONOTONIC) >= 0) return true;
        if (errno == ETIMEDOUT) return false;
        if (errno != ENOSYS) return true;
        no_waitv.store(true, std::memory_order_relaxed);
    }
    // An older kernel: the token cannot wake this wait, so it looks at the token often.
    const int step_ms = token_word != nullptr && interval_ms > 10 ? 10 : interval_ms;
    const timespec step{step_ms / 1000, static_cast<long>(step_ms % 1000) * 1000000};
    if (::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, seen, &step, nullptr, 0) == 0) return true;
    return errno != ETIMEDOUT;
}

}  // namespace

void flush_thread_started() noexcept {
    live_threads.fetch_add(1);
}

void flush_thread_ended() noexcept {
    live_threads.fetch_sub(1);
    live_threads.notify_all();
}

void flush_given_up() noexcept {
    given_up.fetch_add(1);
}

void given_up_flush_returned() noexcept {
    given_up.fetch_sub(1);
}

bool given_up_flush_pending() noexcept {
    return given_up.load() != 0;
}

struct flush_thread::shared {
    std::mutex mutex;
    std::condition_variable posted;
    // Under mutex.
    std::uint32_t requested = 0;
    std::uint32_t handled = 0;
    bool busy = false;
    bool released = false;
    bool given_up = false;  // released with a flush still to return
    int fd = -1;  // the thread's own descriptor for the file; closed by whoever is last with it
    // The futex word the run waits on: the number of the last flush that has returned.
    std::atomic<std::uint32_t> completed{0};
    std::atomic<int> error{0};  // of that flush
};

flush_thread::flush_thread() noexcept = default;

flush_thread::~flush_thread() {
    if (!shared_) return;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->released = true;
        // Closed here when nothing is pending, so that the descriptor is gone by the time the
        // file's owner goes on.
        if (!shared_->busy && shared_->requested == shared_->handled) {
            if (shared_->fd >= 0) ::close(shared_->fd);
            shared_->fd = -1;
        } else {
            shared_->given_up = true;
            flush_given_up();
        }
    }
    shared_->posted.notify_one();
}

std::optional<int> flush_thread::flush(int fd) {
    if (cancel_wanted()) return std::nullopt;
    cancel_token* token = cancel_scope::token_on_this_thread();
    if (!shared_) {
        auto made = std::make_shared<shared>();
        made->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (made->fd < 0) return datasync(fd);
        try {
            const all_signals_blocked blocked;
            flush_thread_started();
            std::thread([made] { serve(made); }).detach();
        } catch (const std::system_error&) {
            flush_thread_ended();
            ::close(made->fd);
            return datasync(fd);  // no thread to be had
        }
        shared_ = std::move(made);
    }
    std::uint32_t job;
    {
        const std::lock_guard lock(shared_->mutex);
        job = ++shared_->requested;
    }
    shared_->posted.notify_one();

    const std::atomic<std::uint32_t>* token_word = token ? &token->wake_word() : nullptr;
    run_pump_hook_if_due();
    for (;;) {
        const std::uint32_t token_seen = token_word ? token_word->load() : 0;
        const std::uint32_t done = shared_->completed.load();
        if (static_cast<std::int32_t>(done - job) >= 0) {
            run_pump_hook_if_due();
            return shared_->error.load();
        }
        if (cancel_wanted()) return std::nullopt;
        if (wait_while(shared_->completed, done, token_word, token_seen, pump_wait_interval_ms())) {
            run_pump_hook_if_due();
        } else {
            run_pump_hook();
        }
    }
}

void flush_thread::serve(const std::shared_ptr<shared>& s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->posted.wait(lock, [&] { return s->released || s->requested != s->handled; });
        if (s->requested == s->handled) break;
        const std::uint32_t job = s->requested;
        s->busy = true;
        const int fd = s->fd;
        lock.unlock();
        s->error.store(datasync(fd));
        s->completed.store(job);
        wake_all(s->completed);
        lock.lock();
        s->busy = false;
        s->handled = job;
    }
    if (s->fd >= 0) ::close(s->fd);
    s->fd = -1;
    if (s->given_up) given_up_flush_returned();
    lock.unlock();
    flush_thread_ended();
}

void wait_for_flush_threads() noexcept {
    for (unsigned live = live_threads.load(); live != 0; live = live_threads.load())
        live_threads.wait(live);
}
