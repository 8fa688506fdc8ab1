#include "platform/pump.h"

#include <chrono>
#include <optional>
#include <utility>

namespace {

thread_local pump_hook current_hook;
thread_local int current_interval_ms = pump_interval_ms;
thread_local bool pumping = false;
thread_local std::optional<std::chrono::steady_clock::time_point> last_run;  // never yet
thread_local std::optional<std::chrono::steady_clock::time_point> last_look;

}  // namespace

void set_pump_hook(pump_hook hook, int interval_ms) {
    current_hook = std::move(hook);
    set_pump_interval(interval_ms);
}

void set_pump_interval(int interval_ms) {
    const bool usable = interval_ms > 0 || interval_ms == pump_wait_until_woken;
    current_interval_ms = current_hook && usable ? interval_ms : pump_interval_ms;
}

bool pump_hook_set() noexcept {
    return static_cast<bool>(current_hook);
}

int pump_wait_interval_ms() noexcept {
    return current_interval_ms;
}

void run_pump_hook() {
    // A hook that waits on a socket itself must not pump again from inside that wait.
    if (pumping || !current_hook) return;
    pumping = true;
    last_run = std::chrono::steady_clock::now();
    // A copy, so that a hook which replaces itself keeps running to its end.
    pump_hook hook = current_hook;
    struct reset {
        ~reset() { pumping = false; }
    } reset_pumping;
    hook();
}

void run_pump_hook_if_due() {
    if (pumping || !current_hook) return;
    const auto now = std::chrono::steady_clock::now();
    // The time since the last look is what the next call will likely take too (a chunk's
    // write to a slow disk): pump now if waiting for the next look would overrun the interval.
    const auto step = last_look ? now - *last_look : std::chrono::steady_clock::duration{};
    last_look = now;
    // A thread that waits until woken pumps at each call; such threads make few of them.
    if (last_run && current_interval_ms != pump_wait_until_woken &&
        now - *last_run + step < std::chrono::milliseconds(current_interval_ms))
        return;
    run_pump_hook();
}
