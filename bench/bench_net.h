#pragma once

#include <string>

class CSocket;

// Addresses the benchmarks' sides meet on.

// The port the socket is bound to; throws when it has none.
unsigned port_of(const CSocket& socket);

// The host text a receiver gets for a sender on 127.0.0.1: its name, or the dotted text when
// the lookup fails.
std::string loopback_host();
