#pragma once

class cancel_token;

// Ctrl-C (SIGINT), SIGTERM and SIGHUP abandon the run: the handler only requests the token, which
// makes the blocking socket call fail so that the run cleans up as on any failure. A second
// signal of the same kind ends the program at once.
void abandon_on_interrupt(cancel_token& token);

// The signal that abandoned the run, or 0.
int interrupt_signal() noexcept;
