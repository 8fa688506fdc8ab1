#pragma once

#include <chrono>

#include "platform/socket_errors.h"

// How long a connection whose other end has vanished (switched off, cable pulled, network
// cut) is kept before its calls fail. Linux alone would wait about a quarter of an hour for
// unacknowledged data, and for ever on an idle connection.
struct dead_connection_limits {
    std::chrono::seconds keepalive_idle{15};
    std::chrono::seconds keepalive_interval{5};
    int keepalive_probes = 6;
    std::chrono::milliseconds unacknowledged{60000};  // TCP_USER_TIMEOUT
};

// For every connection made or accepted after the call, in the whole process. Only tests
// shorten them; they are no setting of the user's.
void set_dead_connection_limits(const dead_connection_limits& limits);
dead_connection_limits current_dead_connection_limits();

// Keep-alive and the unacknowledged-data limit on a connected socket. A refusal changes
// nothing else: the connection works as before, only without the limit.
void apply_dead_connection_limits(SOCKET s) noexcept;

// True when the connected socket's local address equals its peer address: a connect that
// reached its own socket (a TCP self-connect), which carries nothing anywhere.
bool connected_to_itself(SOCKET s) noexcept;
