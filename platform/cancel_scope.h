#pragma once

#include <atomic>

// A way for the user to abandon a run: while a cancel_scope is active on a thread, every
// blocking socket wait on that thread also fails with WSAEINTR once its token is
// requested. request() is a lock-free store, so a signal handler may call it.
class cancel_token {
  public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    void reset() noexcept { requested_.store(false, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> requested_{false};
};

class cancel_scope {
  public:
    explicit cancel_scope(cancel_token& token);
    ~cancel_scope();
    cancel_scope(const cancel_scope&) = delete;
    cancel_scope& operator=(const cancel_scope&) = delete;

    // True when the scope active on this thread, if any, has been asked to cancel.
    static bool cancel_requested_on_this_thread() noexcept;

  private:
    cancel_token* previous_;
};
