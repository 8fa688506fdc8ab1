#pragma once

// SIGTERM and SIGHUP (a session that logs out, a system that shuts down), and SIGINT (Ctrl-C in
// the terminal that started it), caught for a program
// with an event loop, so that it can abandon its run and end in order instead of dying with a
// half-written file. The handler only records the signal and writes a byte to a pipe; the
// loop watches the pipe's read end. The handlers stay in place, so a second signal does not
// cut the clean-up short.
class termination_signals {
  public:
    // Installs the handlers once and returns the descriptor that becomes readable when one of
    // the signals has arrived. Throws std::system_error when the pipe cannot be made.
    static int install();
    // Empties the pipe; returns the last signal caught (SIGTERM, SIGHUP or SIGINT), or 0.
    static int take();
    // The last signal caught, or 0.
    static int caught() noexcept;
};
