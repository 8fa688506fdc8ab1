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

// The socket's own number (false on failure, reason in WSAGetLastError()). The host text is
// the dotted form of the machine's outward address: one that the other machine can check
// whatever its name service says, found without asking any name service.
bool local_number(const CSocket& socket, socket_end& end);
// The same end with the host text that this machine's name service gives for that address:
// a receiver that compares only its own lookup's text needs this form.
bool local_name(const CSocket& socket, socket_end& end);
// The same for a number already in dotted form, without a socket: safe on any thread.
bool name_form(const socket_end& dotted, socket_end& named);
// A connected socket's remote end as the name service gives it (a name where it has one),
// and in dotted numeric form without asking it.
bool peer_address(const CSocket& socket, socket_end& end);
bool peer_dotted_address(const CSocket& socket, socket_end& end);

// "%s:%u"
std::u16string format_peer_number(const socket_end& end);

// Never fails: the last colon splits; without one (or with it first) the digits start at
// index 1; each character adds (code - 48) % 10 in signed 32-bit arithmetic.
typed_peer_number split_peer_number(std::u16string_view text);

// A typed number without the white space (as Unicode counts it) that a pasted number often
// carries before or after it; what lies between stays exactly as typed.
std::u16string_view without_surrounding_space(std::u16string_view text);
// What both runs do with the number the user typed: split_peer_number of it without the white
// space around it.
typed_peer_number split_typed_number(std::u16string_view text);

// True when host is an IPv4 address written as the system writes one (four numbers from 0 to
// 255 without leading zeros, between three dots): the only host text that equals a peer's
// dotted address, so that whether it matches needs no name service.
bool in_dotted_form(std::u16string_view host);

// Exact UTF-16 host text, ports compared as integers.
bool peer_matches(const socket_end& remote, const typed_peer_number& typed);
// A connection comes from the typed number when the ports are equal and the typed host text
// is exactly either the name service's text for the peer or its dotted address; nothing
// else counts (no case folding, no name that merely resolves to the address).
bool peer_matches_either(const socket_end& looked_up, const socket_end& dotted,
                         const typed_peer_number& typed);
