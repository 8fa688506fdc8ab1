#include "cli/line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cancel_scope.h"

namespace {

// The token's wake descriptor ends the wait at once, so with one the wait sleeps until input
// or a request comes; without one, this is how long a wait goes before it looks at the token.
constexpr int check_interval_ms = 50;
constexpr int until_woken = -1;

}  // namespace

line_read read_line(std::string& line, const cancel_token& token) {
    line.clear();
    const int wake = token.wake_descriptor();
    pollfd entries[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    const nfds_t count = wake >= 0 ? 2 : 1;
    const int interval = wake >= 0 ? until_woken : check_interval_ms;
    for (;;) {
        if (token.requested()) return line_read::interrupted;
        entries[0].revents = entries[1].revents = 0;
        const int ready = ::poll(entries, count, interval);
        if (ready < 0 && errno != EINTR) return line_read::end_of_input;
        if (ready <= 0) continue;
        if (entries[0].revents == 0) {
            token.drain_if_not_requested();
            continue;
        }
        // One byte at a time: nothing past the line is taken from the stream.
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? line_read::end_of_input : line_read::got;
        if (c == '\n') return line_read::got;
        line += c;
    }
}
