#include "cli/line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cancel_scope.h"

namespace {

// How often a wait for input looks at the token, besides the signal's own wake-up.
constexpr int check_interval_ms = 50;

}  // namespace

line_read read_line(std::string& line, const cancel_token& token) {
    line.clear();
    for (;;) {
        if (token.requested()) return line_read::interrupted;
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&entry, 1, check_interval_ms);
        if (ready < 0 && errno != EINTR) return line_read::end_of_input;
        if (ready <= 0) continue;
        // One byte at a time: nothing past the line is taken from the stream.
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? line_read::end_of_input : line_read::got;
        if (c == '\n') return line_read::got;
        line += c;
    }
}
