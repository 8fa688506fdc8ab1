#include "tests/support/loopback_pair.h"

#include <gtest/gtest.h>

#include "platform/winsock.h"

unsigned local_port(const CSocket& socket) {
    winsock::socket_address address;
    EXPECT_EQ(winsock::getsockname(socket.handle(), address), 0);
    return winsock::port_of(address);
}

loopback_pair::loopback_pair() {
    EXPECT_TRUE(listener.Create(0));
    EXPECT_EQ(winsock::listen(listener.handle(), 1), 0);
    EXPECT_TRUE(client.Create(0));
    // The kernel completes the handshake from the listen backlog, so Accept can follow on the same
    // thread.
    EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
    EXPECT_TRUE(listener.Accept(server));
    listener.Close();
}
