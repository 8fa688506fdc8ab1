#pragma once

#include <functional>

// While a socket call waits, the calling thread runs its pump hook at least every 20 ms.
// The dialog layer sets one that repaints; a thread without a hook just waits.
using pump_hook = std::function<void()>;

void set_pump_hook(pump_hook hook);  // for the calling thread; an empty hook removes it
void run_pump_hook();
// For a wait that has ended before its interval ran out: runs the hook only if it last ran on
// this thread pump_interval_ms or more ago, so a stream of short waits (one per chunk) pumps
// every 20 ms rather than at every wait.
void run_pump_hook_if_due();

inline constexpr int pump_interval_ms = 20;
