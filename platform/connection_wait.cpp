#include "platform/connection_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/pumped_wait.h"
#include "platform/socket.h"

namespace {

// An epoll descriptor turns readable when any descriptor in it does: the one wait of the
// platform (wait_pumping, one descriptor) then watches both.
class either_ready {
  public:
    either_ready(int first, int second) noexcept : fd_(::epoll_create1(EPOLL_CLOEXEC)) {
        for (int watched : {first, second}) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = watched;
            if (fd_ >= 0 && ::epoll_ctl(fd_, EPOLL_CTL_ADD, watched, &event) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~either_ready() {
        if (fd_ >= 0) ::close(fd_);
    }
    either_ready(const either_ready&) = delete;
    either_ready& operator=(const either_ready&) = delete;

    int fd() const noexcept { return fd_; }
    // Whether watched is among the ready ones now, without waiting.
    bool ready(int watched) const noexcept {
        epoll_event events[2];
        const int count = ::epoll_wait(fd_, events, 2, 0);
        for (int i = 0; i < count; ++i)
            if (events[i].data.fd == watched) return true;
        return false;
    }

  private:
    int fd_;
};

connection_wait_end ended(pumped_wait_end end) {
    if (end == pumped_wait_end::cancelled) {
        WSASetLastError(WSAEINTR);
        return connection_wait_end::cancelled;
    }
    set_last_error_from_errno();
    return connection_wait_end::failed;
}

}  // namespace

wake_flag::wake_flag() noexcept {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_ = ends[0];
    write_ = ends[1];
}

wake_flag::~wake_flag() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
}

void wake_flag::raise() const noexcept {
    if (write_ < 0) return;
    const char byte = 1;
    // A full pipe is raised already.
    [[maybe_unused]] const ssize_t written = ::write(write_, &byte, 1);
}

void wake_flag::lower() const noexcept {
    if (read_ < 0) return;
    char bytes[64];
    while (::read(read_, bytes, sizeof bytes) > 0) {
    }
}

connection_wait_end wait_for_connection(const CSocket& listening, const wake_flag& flag) {
    const int listener = listening.handle();
    if (listener == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return connection_wait_end::failed;
    }
    if (!flag.usable()) {
        const pumped_wait_end end = wait_pumping(listener, POLLIN);
        return end == pumped_wait_end::ready ? connection_wait_end::connection : ended(end);
    }
    const either_ready both(listener, flag.read_);
    if (both.fd() < 0) {
        set_last_error_from_errno();
        return connection_wait_end::failed;
    }
    for (;;) {
        const pumped_wait_end end = wait_pumping(both.fd(), POLLIN);
        if (end != pumped_wait_end::ready) return ended(end);
        // What the flag brought is taken first: it may be the sender already found.
        if (both.ready(flag.read_)) return connection_wait_end::woken;
        if (both.ready(listener)) return connection_wait_end::connection;
    }
}
