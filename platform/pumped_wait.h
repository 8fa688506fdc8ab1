#pragma once

#include <atomic>
#include <chrono>

// The one way a run waits for a descriptor: at most one pump interval at a time, running the
// thread's pump hook (pump.h) between, and ending at once when the thread's cancel token is
// requested (its wake descriptor is in the same poll) or when also_cancelled is set (looked
// at every interval).
enum class pumped_wait_end { ready, cancelled, failed };  // failed: errno says why

pumped_wait_end wait_pumping(int fd, short events,
                             const std::atomic<bool>* also_cancelled = nullptr);

// Whether the thread's cancel token, or also_cancelled when given, asks to cancel.
bool cancel_wanted(const std::atomic<bool>* also_cancelled = nullptr) noexcept;

// wait_pumping with a time limit. A negative fd waits for the limit alone: a pause that
// repaints and that a cancel ends at once.
enum class timed_wait_end { ready, timed_out, cancelled, failed };  // failed: errno says why

timed_wait_end wait_pumping_for(int fd, short events, std::chrono::milliseconds limit,
                                const std::atomic<bool>* also_cancelled = nullptr);
