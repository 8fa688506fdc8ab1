#pragma once

class cancel_token;

// Ctrl-C (SIGINT), SIGTERM and SIGHUP abandon the run: the handler only requests the token,
// which wakes and fails the blocking call in progress, so that the run cleans up as on any
// failure. Later signals do not cut that clean-up short.
void abandon_on_interrupt(cancel_token& token);

// The first signal that came, or 0.
int interrupt_signal() noexcept;
