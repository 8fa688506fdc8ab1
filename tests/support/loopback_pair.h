#pragma once

#include "platform/socket.h"

// The local port of a socket, as its peer number shows it.
unsigned local_port(const CSocket& socket);

// Two ends of one loopback connection, made through the platform's own calls. The listener
// is closed once it has accepted.
struct loopback_pair {
    CSocket listener;
    CSocket client;
    CSocket server;

    loopback_pair();
};
