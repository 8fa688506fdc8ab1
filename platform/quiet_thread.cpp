#include "platform/quiet_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <utility>

std::thread start_quiet_thread(std::function<void()> body) {
    // The new thread inherits the mask in force while it starts.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    struct restore {
        sigset_t* mask;
        ~restore() { ::pthread_sigmask(SIG_SETMASK, mask, nullptr); }
    } restore_mask{&saved};
    return std::thread(std::move(body));
}

unsigned usable_processors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        const unsigned known = std::thread::hardware_concurrency();
        return known > 0 ? known : 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}
