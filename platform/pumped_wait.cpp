#include "platform/pumped_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/cancel_scope.h"
#include "platform/pump.h"

bool cancel_wanted(const std::atomic<bool>* also_cancelled) noexcept {
    return (also_cancelled != nullptr && also_cancelled->load(std::memory_order_relaxed)) ||
           cancel_scope::cancel_requested_on_this_thread();
}

pumped_wait_end wait_pumping(int fd, short events, const std::atomic<bool>* also_cancelled) {
    cancel_token* token = cancel_scope::token_on_this_thread();
    const int wake = token != nullptr ? token->wake_descriptor() : -1;
    pollfd entries[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    const nfds_t count = wake >= 0 ? 2 : 1;
    // A wait that follows a run of short calls may be the first chance to pump for a while.
    run_pump_hook_if_due();
    for (;;) {
        if (cancel_wanted(also_cancelled)) return pumped_wait_end::cancelled;
        entries[0].revents = entries[1].revents = 0;
        const int ready = ::poll(entries, count, pump_wait_interval_ms());
        if (ready < 0) {
            if (errno != EINTR) return pumped_wait_end::failed;
            continue;  // a signal: the loop's first look tells whether it cancelled
        }
        if (cancel_wanted(also_cancelled)) return pumped_wait_end::cancelled;
        // Errors and hang-ups count as ready: the retried call reports them.
        if (entries[0].revents != 0) {
            run_pump_hook_if_due();
            return pumped_wait_end::ready;
        }
        if (ready == 0) {
            run_pump_hook();
        } else {
            token->drain_if_not_requested();
            run_pump_hook_if_due();
        }
    }
}

timed_wait_end wait_pumping_for(int fd, short events, std::chrono::milliseconds limit,
                                const std::atomic<bool>* also_cancelled) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + limit;
    cancel_token* token = cancel_scope::token_on_this_thread();
    const int wake = token != nullptr ? token->wake_descriptor() : -1;
    // poll passes over an entry whose descriptor is negative.
    pollfd entries[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    run_pump_hook_if_due();
    for (;;) {
        if (cancel_wanted(also_cancelled)) return timed_wait_end::cancelled;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) return timed_wait_end::timed_out;
        // A thread whose pump waits to be woken still wakes at the limit.
        const int interval = pump_wait_interval_ms();
        const std::int64_t until_limit = left.count();
        const int slice = static_cast<int>(interval == pump_wait_until_woken
                                               ? until_limit
                                               : std::min<std::int64_t>(until_limit, interval));
        entries[0].revents = entries[1].revents = 0;
        const int ready = ::poll(entries, 2, slice);
        if (ready < 0) {
            if (errno != EINTR) return timed_wait_end::failed;
            continue;
        }
        if (cancel_wanted(also_cancelled)) return timed_wait_end::cancelled;
        if (entries[0].revents != 0) {
            run_pump_hook_if_due();
            return timed_wait_end::ready;
        }
        if (ready > 0) token->drain_if_not_requested();
        run_pump_hook_if_due();
    }
}
