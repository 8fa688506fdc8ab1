#include "platform/cancel_scope.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

thread_local cancel_token* active_token = nullptr;

void drain(int fd) noexcept {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

cancel_token::cancel_token() noexcept {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        wake_read_ = ends[0];
        wake_write_ = ends[1];
    }
}

cancel_token::~cancel_token() {
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
}

void cancel_token::request() noexcept {
    requested_.store(true);
    const int kept = errno;  // a signal handler must leave errno as it found it
    wake_word_.fetch_add(1);
    ::syscall(SYS_futex, &wake_word_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    if (wake_write_ >= 0) {
        const char byte = 1;
        // A full pipe is already readable, which is all a waiter needs.
        [[maybe_unused]] const ssize_t n = ::write(wake_write_, &byte, 1);
    }
    errno = kept;
}

void cancel_token::reset() noexcept {
    requested_.store(false);
    if (wake_read_ >= 0) drain(wake_read_);
}

void cancel_token::drain_if_not_requested() const noexcept {
    // A request racing with this leaves its flag set, which every wait looks at first.
    if (wake_read_ >= 0 && !requested()) drain(wake_read_);
}

cancel_scope::cancel_scope(cancel_token& token) : previous_(active_token) {
    active_token = &token;
}

cancel_scope::~cancel_scope() {
    active_token = previous_;
}

bool cancel_scope::cancel_requested_on_this_thread() noexcept {
    return active_token != nullptr && active_token->requested();
}

cancel_token* cancel_scope::token_on_this_thread() noexcept {
    return active_token;
}
