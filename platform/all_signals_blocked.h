#pragma once

#include <pthread.h>
#include <signal.h>

// Blocks every signal on the calling thread until it ends, so that a thread started in
// between inherits a mask that blocks them all: signals stay with the threads whose waits
// they are meant to end.
class all_signals_blocked {
  public:
    all_signals_blocked() noexcept {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~all_signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    all_signals_blocked(const all_signals_blocked&) = delete;
    all_signals_blocked& operator=(const all_signals_blocked&) = delete;

  private:
    sigset_t saved_{};
};
