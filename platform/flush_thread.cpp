#include "platform/flush_thread.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/all_signals_blocked.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/file_support.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"

// The run's thread and the flush thread share one processor while the file's flushes go on:
// between two processors every hand-over wakes a sleeping one, which on a virtual machine
// takes tens of microseconds, a good part of a fast disk's flush; on one it is a switch.
// The run's thread gets its processors back once the file is let go of.
//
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
// cuts one short.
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

// The count of threads that wait for a flush, which a program's exit waits for, and of
// flushes still running whose file was let go of.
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

}  // namespace

bool given_up_flush_pending() noexcept {
    return given_up.load() != 0;
}

// The run asks for a flush by counting it in requested, and waits until completed shows it;
// the thread waits on requested. Both are futex words: nothing locks.
struct flush_thread::shared {
    static constexpr std::uint32_t released = 1u << 31;  // in requested: the file let go of
    static constexpr std::uint32_t count = released - 1;
    std::atomic<std::uint32_t> requested{0};
    std::atomic<std::uint32_t> completed{0};  // the last request whose flush has returned
    std::atomic<int> error{0};                // of that flush
    std::atomic<bool> given_up{false};        // let go of with a flush still to return
    std::atomic<int> fd{-1};  // the thread's own descriptor for the file; closed by the last
    int processor = -1;       // the one the run's thread was on, for both

    bool idle() const noexcept { return completed.load() == (requested.load() & count); }
};

flush_thread::flush_thread() noexcept = default;

flush_thread::~flush_thread() {
    if (!shared_) return;
    if (run_thread_ != 0)
        (void)::sched_setaffinity(run_thread_, sizeof run_processors_, &run_processors_);
    if (shared_->idle()) {
        // Closed here, so that the descriptor is gone by the time the file's owner goes on.
        const int fd = shared_->fd.exchange(-1);
        if (fd >= 0) ::close(fd);
    } else {
        // Before the thread can see the release, so that it counts the flush's return.
        flush_given_up();
        shared_->given_up = true;
    }
    shared_->requested.fetch_or(shared::released);
    wake_all(shared_->requested);
}

std::optional<int> flush_thread::flush(int fd) {
    if (cancel_wanted()) return std::nullopt;
    cancel_token* token = cancel_scope::token_on_this_thread();
    if (!shared_) {
        auto made = std::make_shared<shared>();
        made->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (made->fd < 0) return datasync(fd);
        made->processor = ::sched_getcpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        if (made->processor >= 0) CPU_SET(made->processor, &one);
        if (made->processor >= 0 &&
            ::sched_getaffinity(0, sizeof run_processors_, &run_processors_) == 0 &&
            ::sched_setaffinity(0, sizeof one, &one) == 0)
            run_thread_ = static_cast<pid_t>(::syscall(SYS_gettid));
        try {
            const all_signals_blocked blocked;
            flush_thread_started();
            std::thread([made] { serve(made); }).detach();
        } catch (const std::system_error&) {
            flush_thread_ended();
            ::close(made->fd);
            if (run_thread_ != 0)
                (void)::sched_setaffinity(0, sizeof run_processors_, &run_processors_);
            run_thread_ = 0;
            return datasync(fd);  // no thread to be had
        }
        shared_ = std::move(made);
    }
    const std::uint32_t job = (shared_->requested.fetch_add(1) + 1) & shared::count;
    wake_all(shared_->requested);

    const std::atomic<std::uint32_t>* token_word = token ? &token->wake_word() : nullptr;
    run_pump_hook_if_due();
    for (;;) {
        const std::uint32_t token_seen = token_word ? token_word->load() : 0;
        const std::uint32_t done = shared_->completed.load();
        if (done == job) {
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
    if (s->processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(s->processor, &one);
        (void)::sched_setaffinity(0, sizeof one, &one);
    }
    std::uint32_t handled = 0;
    for (;;) {
        const std::uint32_t asked = s->requested.load();
        if ((asked & shared::count) != handled) {
            // Requests that came while the last flush ran are all served by this one.
            handled = asked & shared::count;
            s->error.store(datasync(s->fd.load()));
            s->completed.store(handled);
            wake_all(s->completed);
            continue;
        }
        if (asked & shared::released) break;
        ::syscall(SYS_futex, &s->requested, FUTEX_WAIT_PRIVATE, asked, nullptr, nullptr, 0);
    }
    const int fd = s->fd.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (s->given_up) given_up_flush_returned();
    flush_thread_ended();
}

void wait_for_flush_threads() noexcept {
    for (unsigned live = live_threads.load(); live != 0; live = live_threads.load())
        live_threads.wait(live);
}
