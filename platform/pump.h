#pragma once

#include <functional>

// While a socket call waits, the calling thread runs its pump hook every pump interval. The
// dialog layer sets one that repaints every 20 ms; a terminal, whose waits are woken by the
// cancel token's descriptor, can ask for a longer interval so that an idle wait sleeps. A
// thread without a hook just waits, 20 ms at a time.
using pump_hook = std::function<void()>;

inline constexpr int pump_interval_ms = 20;

// For the calling thread; an empty hook removes it and puts the interval back to 20 ms.
void set_pump_hook(pump_hook hook, int interval_ms = pump_interval_ms);
// Whether the calling thread has a hook to run while it waits.
bool pump_hook_set() noexcept;

// The calling thread's interval: how long one wait sleeps before it runs the hook.
int pump_wait_interval_ms() noexcept;
void run_pump_hook();
// For a call that did not wait a whole interval: runs the hook only if it last ran on this
// thread an interval or more ago, so that a stream of short calls (one per chunk) pumps once
// per interval rather than at every call, and never less often.
void run_pump_hook_if_due();
