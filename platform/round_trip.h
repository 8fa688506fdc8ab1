#pragma once

#include <chrono>
#include <optional>

class CSocket;

// The smallest round trip the system has measured on a connected socket so far (the
// handshake's included), or nothing where it does not say.
std::optional<std::chrono::microseconds> smallest_round_trip(const CSocket& connected);
