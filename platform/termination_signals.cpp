#include "platform/termination_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>

namespace {

volatile sig_atomic_t last_signal = 0;
int pipe_ends[2] = {-1, -1};

extern "C" void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    last_signal = signal_number;
    const char byte = 1;
    // A full pipe already wakes the loop; the byte is not needed then.
    [[maybe_unused]] const ssize_t written = write(pipe_ends[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

int termination_signals::install() {
    if (pipe_ends[0] >= 0) return pipe_ends[0];
    if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the run itself notices through the event loop.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return pipe_ends[0];
}

int termination_signals::take() {
    char bytes[64];
    while (pipe_ends[0] >= 0 && read(pipe_ends[0], bytes, sizeof bytes) > 0) {
    }
    return last_signal;
}

int termination_signals::caught() noexcept {
    return last_signal;
}
