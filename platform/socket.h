#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/socket_errors.h"

namespace winsock {
struct socket_address;
}

// A blocking IPv4 stream socket. Underneath, every wait runs the thread's pump hook (pump.h)
// and can be cancelled (pumped_wait.h); every call looks at the cancel token first, whether
// or not it will have to wait, and fails with WSAEINTR once it is requested. Failures return
// false (or SOCKET_ERROR) and leave the reason in WSAGetLastError().
class CSocket {
  public:
    CSocket() = default;
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // A socket bound to all local addresses on the given port (0: the system chooses). A
    // port held only by a closed connection's TIME_WAIT can be bound again at once.
    bool Create(unsigned port = 0);

    // Connects to a dotted IPv4 address or a host name (first IPv4 address); a name that
    // cannot be resolved fails with WSAEINVAL. The port is taken modulo 65536. A connect that
    // reaches this very socket fails with WSAECONNREFUSED.
    bool Connect(const std::string& host, unsigned port);

    // Waits for a connection on a listening socket and hands it to connected.
    bool Accept(CSocket& connected);

    void Close();
    // Close for a connection whose port is taken again at once: waits, pumping and at most
    // limit, for the peer to close its end first, so that the TIME_WAIT stays with the peer
    // and the same four addresses can connect again; then closes, and once the peer has
    // closed, lets the close return only when our end is acknowledged too (a round trip, a
    // second at most). A cancel or the limit just closes. Any other socket is simply closed.
    void CloseAfterPeer(std::chrono::milliseconds limit);

    // The blocking call in progress on this socket, and every later one until Close or
    // Create, fails with WSAEINTR. Safe from another thread or a signal handler.
    void CancelBlockingCall() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

    SOCKET handle() const noexcept { return fd_; }

    // The remote end's address: for an accepted connection the one accept gave, which stays
    // known after a reset has already ended the connection (getpeername then fails, and a
    // sender that connected and reset would pass for a stranger or not, by timing); for any
    // other socket getpeername's. 0, or SOCKET_ERROR with the last error set.
    int PeerName(winsock::socket_address& address) const;

    // A connected socket sends each write at once instead of holding a small one back until
    // the peer has acknowledged what went before (TCP_NODELAY). The bytes stay the same; a
    // stream with many small writes in flight (acknowledgements one byte each) stops waiting
    // a round trip for each of them. False if the system refuses.
    bool SetNoDelay() noexcept;

    // Blocking byte I/O for CSocketFile. Receive returns 0 on an orderly close; Send sends
    // everything or fails. Both return SOCKET_ERROR on failure.
    long Receive(void* buffer, std::size_t count);
    long Send(const void* buffer, std::size_t count);

  private:
    enum class wait_for { readable, writable };
    // True when the descriptor is ready; false (with the last error set) on a cancel.
    bool wait(wait_for what);
    bool cancelled() const noexcept;
    // After a connect: refuses a connection to itself, then sets the connection up.
    bool set_up_connection();
    // True once a connected socket's peer has closed its end within limit.
    bool peer_closed_first(std::chrono::milliseconds limit);
    // A connected socket's descriptor blocks, with a receive time-out of one pump interval,
    // so that a read waits and takes its bytes in one system call; sends stay non-blocking.
    // Left non-blocking (reads then poll) if the system refuses.
    void use_timed_reads() noexcept;

    SOCKET fd_ = INVALID_SOCKET;
    unsigned char accepted_peer_[16] = {};  // a sockaddr_in
    int accepted_peer_length_ = 0;
    std::atomic<bool> cancelled_{false};
    bool timed_reads_ = false;
};
