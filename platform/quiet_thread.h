#pragma once

#include <functional>
#include <thread>

// A thread that takes no signals: they stay with the threads whose waits they are meant to
// end. Throws std::system_error when the system has no thread to give, as std::thread does.
std::thread start_quiet_thread(std::function<void()> body);

// How many processors this process may run on (its CPU affinity), at least 1.
unsigned usable_processors() noexcept;
