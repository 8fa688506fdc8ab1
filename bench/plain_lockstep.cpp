/*
 * Transfers a file over plain TCP in two ways and reports the time of each side. In the lockstep
 * pair, plain_receive answers the size and each chunk with one byte, and plain_send keeps at most
 * window chunks unanswered; the stream pair sends without acks. A receiver first prints the port
 * the kernel gave it, and the sender must be started with that port. Failed transfer calls throw
 * with their errno text, while a peer found closed when bytes are still expected gives the result
 * 1.
 */
#include "bench/plain_lockstep.h"

// The one place outside platform/ that calls socket and file functions itself: the
// baseline must cost what the system calls alone cost, with nothing of the program between.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/transfer_sides.h"

namespace {

// Both ends must cut the file alike, since one ack stands for one chunk.
constexpr std::size_t chunk = 4096;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Closes the descriptor at the end of the scope.
struct descriptor {
    int fd;
    explicit descriptor(int value) : fd(value) {
        // Throwing here skips the destructor, so -1 is not closed.
        if (fd < 0) fail("open");
    }
    ~descriptor() { ::close(fd); }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
};

// TCP may deliver 4096 bytes as 1448 and 2648, so this loops until count is met. False means the
// peer closed first, perhaps midway with part of the buffer filled.
bool receive_all(int fd, void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::recv(fd, bytes, count, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("recv");
        if (n == 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void send_all(int fd, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        // With MSG_NOSIGNAL a closed peer gives EPIPE and an exception instead of a SIGPIPE that
        // ends the process.
        const ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("send");
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or a write that makes no progress would loop forever.
        if (n <= 0) fail("write");
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

sockaddr_in ipv4(const std::string& dotted, unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + dotted);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Listens on address, says the port, and takes one connection.
int accept_one(const std::string& dotted) {
    descriptor listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into address.
    sockaddr_in address = ipv4(dotted, 0);
    socklen_t length = sizeof address;
    if (::bind(listening.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.fd, 1) != 0 ||
        ::getsockname(listening.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("listen");
    // Said after listen, so a peer can connect as soon as it reads the line.
    std::printf("port %u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    const int connection = ::accept4(listening.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) fail("accept");
    return connection;
}

int connect_to(const std::string& dotted, unsigned port) {
    // Held as a plain number because the caller takes ownership, so a failed connect closes it by
    // hand.
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) fail("socket");
    const sockaddr_in address = ipv4(dotted, port);
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        fail("connect");
    }
    return connection;
}

std::uint64_t length_of(int fd) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) fail("fstat");
    return static_cast<std::uint64_t>(facts.st_size);
}

}  // namespace

int plain_receive(const std::string& target, bool flush_each_chunk, const std::string& address) {
    descriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    descriptor connection(accept_one(address));
    // As the program's receiver: an ack never waits for the one before to be acknowledged.
    const int on = 1;
    ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const long long start = clock_ns();
    // The size travels as eight bytes in host order, so both ends need the same byte order.
    std::uint64_t size = 0;
    const unsigned char ack = 1;
    if (!receive_all(connection.fd, &size, sizeof size)) return 1;
    send_all(connection.fd, &ack, 1);
    std::array<unsigned char, chunk> buffer;
    for (std::uint64_t done = 0; done < size;) {
        // 10000 bytes go as 4096, 4096 and 1808.
        const std::size_t n = size - done < chunk ? size - done : chunk;
        if (!receive_all(connection.fd, buffer.data(), n)) return 1;
        // The ack precedes the write, so it confirms receipt and not storage, and the sender can
        // prepare its next chunk meanwhile.
        send_all(connection.fd, &ack, 1);
        write_all(file.fd, buffer.data(), n);
        if (flush_each_chunk && ::fdatasync(file.fd) != 0) fail("fdatasync");
        done += n;
    }
    report_side(start, clock_ns());
    return 0;
}

// A window of 1 is strict lockstep: send a chunk, wait for its ack. It must be at least 1, because
// acks also has to hold the answer to the size.
int plain_send(const std::string& source, unsigned port, const std::string& address,
               unsigned window) {
    descriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const std::uint64_t size = length_of(file.fd);
    descriptor connection(connect_to(address, port));
    // With several chunks out, Nagle's algorithm could hold a partial segment until earlier data
    // is acknowledged. In lockstep the peer has answered before the next chunk goes.
    if (window > 1) {
        const int on = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    const long long start = clock_ns();
    std::vector<unsigned char> acks(window);
    send_all(connection.fd, &size, sizeof size);
    if (!receive_all(connection.fd, acks.data(), 1)) return 1;
    std::array<unsigned char, chunk> buffer;
    unsigned due = 0;
    // Takes whatever acks have come, at least one.
    const auto take_acks = [&] {
        // due stays within window, the size of acks, so the bytes fit. In a window of 4 with four
        // due, a recv of 3 leaves one due and room for three more chunks. An interrupted call
        // reports true with due unchanged, so the callers' loops try again.
        const ssize_t n = ::recv(connection.fd, acks.data(), due, 0);
        if (n < 0 && errno == EINTR) return true;
        if (n < 0) fail("recv");
        due -= static_cast<unsigned>(n);
        return n > 0;
    };
    for (std::uint64_t done = 0; done < size;) {
        while (due == window) {
            if (!take_acks()) return 1;
        }
        const std::size_t n = size - done < chunk ? size - done : chunk;
        if (::read(file.fd, buffer.data(), n) != static_cast<ssize_t>(n)) fail("read");
        send_all(connection.fd, buffer.data(), n);
        ++due;
        done += n;
    }
    // Waits out the last acks, so the time covers receipt of the whole file.
    while (due > 0) {
        if (!take_acks()) return 1;
    }
    report_side(start, clock_ns());
    return 0;
}

namespace {

constexpr std::size_t stream_block = 1 << 16;

}  // namespace

int stream_receive(const std::string& target, const std::string& address) {
    descriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    descriptor connection(accept_one(address));
    const long long start = clock_ns();
    std::uint64_t size = 0;
    if (!receive_all(connection.fd, &size, sizeof size)) return 1;
    std::vector<unsigned char> buffer(stream_block);
    for (std::uint64_t done = 0; done < size;) {
        // Caps the request at what is left; bytes are written as they arrive, without waiting for
        // a full block.
        const std::size_t wanted = size - done < stream_block ? size - done : stream_block;
        const ssize_t n = ::recv(connection.fd, buffer.data(), wanted, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("recv");
        if (n == 0) return 1;
        write_all(file.fd, buffer.data(), static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
    }
    // One flush for the whole file, inside the timed part.
    if (::fdatasync(file.fd) != 0) fail("fdatasync");
    report_side(start, clock_ns());
    return 0;
}

int stream_send(const std::string& source, unsigned port, const std::string& address) {
    descriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    const std::uint64_t size = length_of(file.fd);
    descriptor connection(connect_to(address, port));
    const long long start = clock_ns();
    send_all(connection.fd, &size, sizeof size);
    std::vector<unsigned char> buffer(stream_block);
    for (std::uint64_t done = 0; done < size;) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("read");
        send_all(connection.fd, buffer.data(), static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
    }
    // The receiver closes once the file is durable.
    ::shutdown(connection.fd, SHUT_WR);
    unsigned char rest = 0;
    // Blocks until stream_receive returns and its descriptor closes the connection, after its
    // fdatasync. The sender's time therefore includes the flush.
    while (::recv(connection.fd, &rest, 1, 0) > 0) {
    }
    report_side(start, clock_ns());
    return 0;
}
