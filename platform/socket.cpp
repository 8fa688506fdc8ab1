#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/pump.h"

namespace {

bool fail_with(int code) {
    WSASetLastError(code);
    return false;
}

// One name lookup on a thread of its own, so that the caller can keep pumping and can give
// up. The thread owns a share of the state and finishes on its own if the caller has left.
struct name_lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<in_addr> address;
};

std::shared_ptr<name_lookup> start_lookup(const std::string& host) {
    auto lookup = std::make_shared<name_lookup>();
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::optional<in_addr> address;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
            for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
                if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
                    address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
                    break;
                }
            }
            ::freeaddrinfo(found);
        }
        std::lock_guard lock(lookup->mutex);
        lookup->address = address;
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();
    return lookup;
}

}  // namespace

CSocket::~CSocket() {
    Close();
}

bool CSocket::Create(unsigned port) {
    Close();
    cancelled_.store(false, std::memory_order_relaxed);
    timed_reads_ = false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_last_error_from_errno();
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        int error_number = errno;
        ::close(fd);
        WSASetLastError(wsa_code_from_errno(error_number));
        return false;
    }
    fd_ = fd;
    return true;
}

bool CSocket::Connect(const std::string& host, unsigned port) {
    if (fd_ == INVALID_SOCKET) return fail_with(WSAENOTSOCK);

    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port % 65536));
    if (::inet_pton(AF_INET, host.c_str(), &remote.sin_addr) != 1) {
        auto lookup = start_lookup(host);
        std::unique_lock lock(lookup->mutex);
        while (!lookup->finished.wait_for(lock, std::chrono::milliseconds(pump_interval_ms),
                                          [&] { return lookup->done; })) {
            lock.unlock();
            run_pump_hook();
            if (cancelled()) return fail_with(WSAEINTR);
            lock.lock();
        }
        if (!lookup->address) return fail_with(WSAEINVAL);
        remote.sin_addr = *lookup->address;
    }

    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
        use_timed_reads();
        return true;
    }
    // An interrupted non-blocking connect goes on in the background, like one in progress.
    if (errno != EINPROGRESS && errno != EINTR) {
        set_last_error_from_errno();
        return false;
    }
    if (!wait(wait_for::writable)) return false;
    int error_number = 0;
    socklen_t length = sizeof error_number;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error_number, &length) != 0) {
        set_last_error_from_errno();
        return false;
    }
    if (error_number != 0) return fail_with(wsa_code_from_errno(error_number));
    use_timed_reads();
    return true;
}

bool CSocket::Accept(CSocket& connected) {
    if (fd_ == INVALID_SOCKET) return fail_with(WSAENOTSOCK);
    for (;;) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            connected.Close();
            connected.fd_ = fd;
            connected.use_timed_reads();
            return true;
        }
        switch (errno) {
            case EINTR:
                continue;
            case EAGAIN:
                if (!wait(wait_for::readable)) return false;
                continue;
            // A connection that failed while it waited in the queue is gone; wait for the
            // next one, as accept(2) advises for TCP.
            case ECONNABORTED:
            case EPROTO:
            case ENONET:
            case EHOSTDOWN:
            case EHOSTUNREACH:
            case ENETUNREACH:
            case ENOPROTOOPT:
                continue;
            default:
                set_last_error_from_errno();
                return false;
        }
    }
}

void CSocket::Close() {
    if (fd_ != INVALID_SOCKET) {
        ::close(fd_);
        fd_ = INVALID_SOCKET;
    }
    timed_reads_ = false;
    cancelled_.store(false, std::memory_order_relaxed);
}

bool CSocket::SetNoDelay() noexcept {
    const int on = 1;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

void CSocket::use_timed_reads() noexcept {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return;
    timeval interval{};
    interval.tv_usec = pump_interval_ms * 1000;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &interval, sizeof interval) != 0) return;
    if (::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return;
    timed_reads_ = true;
}

long CSocket::Receive(void* buffer, std::size_t count) {
    if (fd_ == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (count == 0) return 0;
    if (count > LONG_MAX) count = LONG_MAX;
    // Bytes that have arrived are taken at once, without pumping.
    ssize_t n = ::recv(fd_, buffer, count, MSG_DONTWAIT);
    while (n < 0) {
        if (errno != EAGAIN && errno != EINTR) return set_last_error_from_errno();
        if (!timed_reads_) {
            if (!wait(wait_for::readable)) return SOCKET_ERROR;
            n = ::recv(fd_, buffer, count, MSG_DONTWAIT);
            continue;
        }
        // One call waits (at most one pump interval) and takes the bytes: in a lock-step
        // stream every read waits, and a poll before each would cost a system call per chunk.
        if (cancelled()) {
            WSASetLastError(WSAEINTR);
            return SOCKET_ERROR;
        }
        n = ::recv(fd_, buffer, count, 0);
        if (n >= 0) {
            run_pump_hook_if_due();
        } else if (errno == EAGAIN || errno == EINTR) {
            const int kept = errno;
            run_pump_hook();  // the interval passed without a byte
            errno = kept;
        }
    }
    return static_cast<long>(n);
}

long CSocket::Send(const void* buffer, std::size_t count) {
    if (fd_ == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (count > LONG_MAX) count = LONG_MAX;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t sent = 0;
    while (sent < count) {
        ssize_t n = ::send(fd_, bytes + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            if (!wait(wait_for::writable)) return SOCKET_ERROR;
            continue;
        }
        return set_last_error_from_errno();
    }
    return static_cast<long>(sent);
}

bool CSocket::wait(wait_for what) {
    pollfd entry{};
    entry.fd = fd_;
    entry.events = what == wait_for::readable ? POLLIN : POLLOUT;
    for (;;) {
        if (cancelled()) return fail_with(WSAEINTR);
        entry.revents = 0;
        int ready = ::poll(&entry, 1, pump_interval_ms);
        if (ready < 0 && errno != EINTR) {
            set_last_error_from_errno();
            return false;
        }
        // Errors and hang-ups count as ready: the retried call reports them.
        if (ready > 0) {
            run_pump_hook_if_due();
            return true;
        }
        run_pump_hook();
    }
}

bool CSocket::cancelled() const noexcept {
    return cancelled_.load(std::memory_order_relaxed) ||
           cancel_scope::cancel_requested_on_this_thread();
}
