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
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/cancel_scope.h"
#include "platform/connection_setup.h"
#include "platform/off_thread.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"
#include "platform/winsock.h"

namespace {

bool fail_with(int code) {
    WSASetLastError(code);
    return false;
}

// The first IPv4 address of a host name, looked up on a thread of its own so that the
// caller keeps pumping and can give up; nullopt when the name has none.
struct name_lookup {
    std::optional<in_addr> address;
};

void look_up(const std::string& host, name_lookup& into) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            into.address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
}

void set_reuse_address(int fd, bool reuse) noexcept {
    const int value = reuse ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

// A port that only a closed connection's TIME_WAIT still holds is taken again at once, so a
// fixed port works run after run. SO_REUSEADDR is on only for that second bind: a socket that
// kept it would let any other socket with it share our port while we live (Linux lets two
// such sockets bind one port as long as neither listens). The first bind goes without it so
// that the kernel does not remember the port as shareable.
bool bind_to_all_local_addresses(int fd, unsigned port) noexcept {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    const auto* address = reinterpret_cast<const sockaddr*>(&local);
    if (::bind(fd, address, sizeof local) == 0) return true;
    if (errno != EADDRINUSE || port == 0) return false;
    set_reuse_address(fd, true);
    const bool bound = ::bind(fd, address, sizeof local) == 0;
    const int error_number = errno;
    set_reuse_address(fd, false);
    errno = error_number;
    return bound;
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
    if (!bind_to_all_local_addresses(fd, port)) {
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
    if (cancelled()) return fail_with(WSAEINTR);
    if (::inet_pton(AF_INET, host.c_str(), &remote.sin_addr) != 1) {
        auto lookup = std::make_shared<name_lookup>();
        if (!run_off_thread([lookup, host] { look_up(host, *lookup); }, &cancelled_))
            return fail_with(WSAEINTR);
        if (!lookup->address) return fail_with(WSAEINVAL);
        remote.sin_addr = *lookup->address;
    }

    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
        return set_up_connection();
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
    // A reset means the handshake had completed (a refused one reports ECONNREFUSED): the
    // connection was made, and the first read or write on it reports the reset, however
    // quickly the peer sent it.
    if (error_number != 0 && error_number != ECONNRESET)
        return fail_with(wsa_code_from_errno(error_number));
    return set_up_connection();
}

bool CSocket::set_up_connection() {
    // Our own socket answered: nothing would go anywhere, so it counts as nobody listening.
    if (connected_to_itself(fd_)) return fail_with(WSAECONNREFUSED);
    apply_dead_connection_limits(fd_);
    use_timed_reads();
    return true;
}

bool CSocket::Accept(CSocket& connected) {
    if (fd_ == INVALID_SOCKET) return fail_with(WSAENOTSOCK);
    for (;;) {
        // Looked at before every accept too, so that a stream of arriving connections cannot
        // keep a cancelled wait going.
        if (cancelled()) return fail_with(WSAEINTR);
        sockaddr_in peer{};
        socklen_t peer_length = sizeof peer;
        int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &peer_length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            connected.Close();
            connected.fd_ = fd;
            if (peer_length <= sizeof connected.accepted_peer_) {
                std::memcpy(connected.accepted_peer_, &peer, peer_length);
                connected.accepted_peer_length_ = static_cast<int>(peer_length);
            }
            // It inherits the listener's SO_REUSEADDR, which would let other sockets share
            // the port once the listener has gone.
            set_reuse_address(fd, false);
            apply_dead_connection_limits(fd);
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
        // The TIME_WAIT this close may leave behind keeps the flag, so the next bind of the
        // same fixed port may pass it.
        set_reuse_address(fd_, true);
        ::close(fd_);
        fd_ = INVALID_SOCKET;
    }
    timed_reads_ = false;
    accepted_peer_length_ = 0;
    cancelled_.store(false, std::memory_order_relaxed);
}

int CSocket::PeerName(winsock::socket_address& address) const {
    if (accepted_peer_length_ == 0) return winsock::getpeername(fd_, address);
    if (address.length < accepted_peer_length_) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    std::memcpy(address.bytes, accepted_peer_, static_cast<std::size_t>(accepted_peer_length_));
    address.length = accepted_peer_length_;
    return 0;
}

void CSocket::CloseAfterPeer(std::chrono::milliseconds limit) {
    if (fd_ != INVALID_SOCKET && peer_closed_first(limit)) {
        // The peer has closed: our end goes to LAST_ACK, which holds the four addresses until
        // the peer acknowledges it. Waiting for that here keeps the next connect from meeting it.
        const linger until_acknowledged{1, 1};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &until_acknowledged, sizeof until_acknowledged);
    }
    Close();
}

bool CSocket::peer_closed_first(std::chrono::milliseconds limit) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Nothing more is expected on the connection; what still comes is read and dropped,
        // since unread bytes would make the close a reset.
        unsigned char rest[512];
        const ssize_t n = ::recv(fd_, rest, sizeof rest, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (wait_pumping_for(fd_, POLLIN | POLLRDHUP, left, &cancelled_) != timed_wait_end::ready)
            return false;
    }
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
    // Looked at even when bytes are waiting: a receiver slower than its sender always finds
    // the next chunk there, and must still see a cancel.
    if (cancelled()) {
        WSASetLastError(WSAEINTR);
        return SOCKET_ERROR;
    }
    for (;;) {
        // A timed read waits (at most one pump interval) and takes the bytes in one call: in a
        // lock-step stream nearly every read waits, and a poll before each would cost a
        // system call per chunk.
        const ssize_t n = ::recv(fd_, buffer, count, timed_reads_ ? 0 : MSG_DONTWAIT);
        if (n >= 0) {
            run_pump_hook_if_due();
            return static_cast<long>(n);
        }
        if (errno != EAGAIN && errno != EINTR) return set_last_error_from_errno();
        if (cancelled()) {
            WSASetLastError(WSAEINTR);
            return SOCKET_ERROR;
        }
        if (errno == EINTR) continue;
        const int interval = pump_wait_interval_ms();
        if (timed_reads_ && interval != pump_wait_until_woken && interval <= pump_interval_ms) {
            run_pump_hook();  // the interval passed without a byte
            continue;
        }
        // A thread with a longer interval sleeps in a poll that its cancel token can wake.
        if (!wait(wait_for::readable)) return SOCKET_ERROR;
    }
}

long CSocket::Send(const void* buffer, std::size_t count) {
    if (fd_ == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (count > LONG_MAX) count = LONG_MAX;
    if (cancelled()) {
        WSASetLastError(WSAEINTR);
        return SOCKET_ERROR;
    }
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
    run_pump_hook_if_due();
    return static_cast<long>(sent);
}

bool CSocket::wait(wait_for what) {
    switch (wait_pumping(fd_, what == wait_for::readable ? POLLIN : POLLOUT, &cancelled_)) {
        case pumped_wait_end::ready:
            return true;
        case pumped_wait_end::cancelled:
            return fail_with(WSAEINTR);
        case pumped_wait_end::failed:
            break;
    }
    set_last_error_from_errno();
    return false;
}

bool CSocket::cancelled() const noexcept {
    return cancel_wanted(&cancelled_);
}
