#pragma once

#include <cstdint>
#include <string>

#include "platform/socket_errors.h"

// The few Windows Sockets calls the program makes on a socket handle of its own.
namespace winsock {

// A socket-address buffer as the name calls fill it.
struct socket_address {
    unsigned char bytes[128] = {};
    int length = 128;
};

// 0 on success, SOCKET_ERROR with the last error set on failure.
int listen(SOCKET s, int backlog);
int getsockname(SOCKET s, socket_address& address);
int getpeername(SOCKET s, socket_address& address);

// Host text of an IPv4 address (flags 0: a name where the name service has one, else the
// numeric form), in the system's 8-bit encoding. An address of all local hosts (0.0.0.0)
// stands for this machine's outward IPv4 address. 0 on success, non-zero on failure. The
// lookup runs off the calling thread, which pumps meanwhile (pump.h); WSAEINTR when the
// thread's cancel token asks first.
int getnameinfo(const socket_address& address, std::string& host);

// Dotted numeric text of an IPv4 address, with 0.0.0.0 standing for this machine's outward
// IPv4 address as in getnameinfo; asks no name service. 0 on success, non-zero on failure.
int numeric_host(const socket_address& address, std::string& host);

// getnameinfo for the IPv4 address in dotted text; WSAEINVAL when the text is none. Needs no
// socket, so it can run on a thread of its own.
int name_of_dotted(const std::string& dotted, std::string& host);

// The port field of an IPv4 address, in host order.
unsigned port_of(const socket_address& address);

// This machine's outward IPv4 address in host order: that of the interface holding the
// default route, else of the first interface that is up and not loopback, else 127.0.0.1.
std::uint32_t outward_ipv4_address();

}  // namespace winsock
