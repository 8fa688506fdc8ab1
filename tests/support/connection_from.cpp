/*
 * Makes one TCP connection to loopback in the constructor and keeps its descriptor until
 * destruction. A step that fails leaves connected_ false instead of throwing, so a caller checks
 * connected() before relying on the rest.
 */
#include "tests/support/connection_from.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

connection_from::connection_from(const std::string& address, unsigned port)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding first fixes the source address; local.sin_port is still 0, so the system picks the
    // port that port() reads back.
    connected_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                 ::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
}

connection_from::~connection_from() {
    if (fd_ >= 0) ::close(fd_);
}

unsigned connection_from::port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool connection_from::closed_by_other_side() {
    if (!connected_) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, 20000) != 1) return false;
    char byte = 0;
    // 0 is an orderly end and -1 a reset; waiting data gives 1, which counts as not closed and
    // uses up that byte.
    return ::recv(fd_, &byte, 1, 0) <= 0;
}
