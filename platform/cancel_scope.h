#pragma once

#include <atomic>
#include <cstdint>

// A way for the user to abandon a run: while a cancel_scope is active on a thread, every
// blocking socket wait on that thread also fails with WSAEINTR once its token is
// requested. request() is lock-free and async-signal-safe, so a signal handler may call it;
// it also makes the token's wake descriptor readable, so that a wait that polls it ends at
// once instead of at its next interval.
class cancel_token {
  public:
    cancel_token() noexcept;
    ~cancel_token();
    cancel_token(const cancel_token&) = delete;
    cancel_token& operator=(const cancel_token&) = delete;

    void request() noexcept;
    void reset() noexcept;
    bool requested() const noexcept { return requested_.load(); }
    // Readable once the token is requested; -1 when the system had no pipe to give.
    int wake_descriptor() const noexcept { return wake_read_; }
    // Empties the wake descriptor while the token is not requested, so that a stale byte
    // cannot keep a wait spinning.
    void drain_if_not_requested() const noexcept;
    // A futex word that every request changes and wakes, for a wait on a futex of its own
    // beside this one (futex_waitv) that a descriptor cannot join.
    const std::atomic<std::uint32_t>& wake_word() const noexcept { return wake_word_; }

  private:
    std::atomic<bool> requested_{false};
    std::atomic<std::uint32_t> wake_word_{0};
    int wake_read_ = -1;
    int wake_write_ = -1;
};

class cancel_scope {
  public:
    explicit cancel_scope(cancel_token& token);
    ~cancel_scope();
    cancel_scope(const cancel_scope&) = delete;
    cancel_scope& operator=(const cancel_scope&) = delete;

    // True when the scope active on this thread, if any, has been asked to cancel.
    static bool cancel_requested_on_this_thread() noexcept;
    // The active token, or nullptr.
    static cancel_token* token_on_this_thread() noexcept;

  private:
    cancel_token* previous_;
};
