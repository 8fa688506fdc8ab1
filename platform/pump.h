#pragma once

#include <functional>

// While a socket call waits, the calling thread runs its pump hook every pump interval. The
// dialog layer sets one that repaints every 20 ms; a terminal, whose waits are woken by the
// cancel token's descriptor, can ask for a longer interval so that an idle wait sleeps. A
// thread without a hook just waits, 20 ms at a time.
using pump_hook = std::function<void()>;

inline constexpr int pump_interval_ms = 20;
// The interval of a thread that has nothing to do while it waits: its waits sleep until the
// descriptor they wait for or its cancel token wakes them, and run the hook only when a call
// begins or ends. CancelBlockingCall from another thread is then seen at the next wake.
inline constexpr int pump_wait_until_woken = -1;

// For the calling thread; an empty hook removes it and puts the interval back to 20 ms.
void set_pump_hook(pump_hook hook, int interval_ms = pump_interval_ms);
// A new interval for the calling thread's hook (also from inside the hook).
void set_pump_interval(int interval_ms);
// Whether the calling thread has a hook to run while it waits.
bool pump_hook_set() noexcept;

// The calling thread's interval: how long one wait sleeps before it runs the hook, or
// pump_wait_until_woken.
int pump_wait_interval_ms() noexcept;
void run_pump_hook();
// For a call that did not wait a whole interval: runs the hook only if it last ran on this
// thread an interval or more ago, so that a stream of short calls (one per chunk) pumps once
// per interval rather than at every call, and never less often.
void run_pump_hook_if_due();
