#pragma once

#include <gtest/gtest.h>

#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/winsock.h"

// The local port of a socket, as its peer number shows it.
inline unsigned local_port(const CSocket& socket) {
    winsock::socket_address address;
    EXPECT_EQ(winsock::getsockname(socket.handle(), address), 0);
    return winsock::port_of(address);
}

// Two ends of one loopback connection, made through the layer's own calls.
struct loopback_pair {
    CSocket listener;
    CSocket client;
    CSocket server;

    loopback_pair() {
        EXPECT_TRUE(listener.Create(0));
        EXPECT_EQ(winsock::listen(listener.handle(), 1), 0);
        EXPECT_TRUE(client.Create(0));
        EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
        EXPECT_TRUE(listener.Accept(server));
    }
};

// Removes the thread's pump hook when a test ends, however it ends.
struct pump_hook_guard {
    ~pump_hook_guard() { set_pump_hook({}); }
};
