#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CSocket;

// A peer number is the text host:port of one end of a connection.

struct socket_end {
    std::u16string host;
    unsigned port = 0;
};

struct typed_peer_number {
    std::u16string host;
    std::int32_t port = 0;
};

// Host text and port of the socket's local end (false on failure, reason in
// WSAGetLastError()), and of a connected socket's remote end.
bool local_number(const CSocket& socket, socket_end& end);
bool peer_address(const CSocket& socket, socket_end& end);

// "%s:%u"
std::u16string format_peer_number(const socket_end& end);

// Never fails: the last colon splits; without one (or with it first) the digits start at
// index 1; each character adds (code - 48) % 10 in signed 32-bit arithmetic.
typed_peer_number split_peer_number(std::u16string_view text);

// Exact UTF-16 host text, ports compared as integers.
bool peer_matches(const socket_end& remote, const typed_peer_number& typed);
