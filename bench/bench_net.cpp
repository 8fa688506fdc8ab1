/*
 * Asks the socket layer for a socket's bound port and for the loopback address's name, so that two
 * benchmark processes can address each other.
 */
#include "bench/bench_net.h"

#include <stdexcept>

#include "platform/socket.h"
#include "platform/winsock.h"

unsigned port_of(const CSocket& socket) {
    winsock::socket_address address;
    if (winsock::getsockname(socket.handle(), address) != 0)
        throw std::runtime_error("the socket has no port");
    return winsock::port_of(address);
}

std::string loopback_host() {
    std::string host;
    if (winsock::name_of_dotted("127.0.0.1", host) != 0) return "127.0.0.1";
    return host;
}
