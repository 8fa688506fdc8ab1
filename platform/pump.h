#pragma once

#include <functional>

// While a socket call waits, the calling thread runs its pump hook at least every 20 ms.
// The dialog layer sets one that repaints; a thread without a hook just waits.
using pump_hook = std::function<void()>;

void set_pump_hook(pump_hook hook);  // for the calling thread; an empty hook removes it
void run_pump_hook();

inline constexpr int pump_interval_ms = 20;
