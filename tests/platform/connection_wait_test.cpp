/*
 * Drives wait_for_connection through its four outcomes: woken by the flag, a connection ready,
 * cancelled, failed. Each test gets a fresh loopback listener and a flag not yet raised, then sets
 * up what should end the wait before or while it blocks. The wait only reports; taking the
 * connection is left to Accept.
 */
#include "platform/connection_wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/cancel_scope.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"

namespace {

class connection_wait : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(listener.Create(0));
        ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    }
    // A connection that waits in the listener's backlog.
    void connect() {
        ASSERT_TRUE(client.Create(0));
        ASSERT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
    }

    CSocket listener;
    CSocket client;
    wake_flag flag;
};

TEST_F(connection_wait, a_flag_raised_on_another_thread_ends_the_wait) {
    ASSERT_TRUE(flag.usable());
    // The raise may land before the wait begins or during it; both orders must end as woken.
    std::thread raiser([this] { flag.raise(); });
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::woken);
    raiser.join();
}

TEST_F(connection_wait, a_lowered_flag_leaves_the_wait_to_the_connection) {
    flag.raise();
    // Raises don't add up: after two, a single lower must clear the flag, or the wait would end as
    // woken.
    flag.raise();
    flag.lower();
    connect();
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::connection);
    CSocket accepted;
    EXPECT_TRUE(listener.Accept(accepted));
}

// What a helper thread found may decide the wait: it is taken before the next connection.
TEST_F(connection_wait, a_raised_flag_comes_before_a_waiting_connection) {
    connect();
    flag.raise();
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::woken);
    flag.lower();
    // The first wait left the connection in the backlog, so it is still there once the flag is
    // lowered.
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::connection);
}

TEST_F(connection_wait, a_cancel_ends_it_as_an_interrupted_call) {
    cancel_token token;
    const cancel_scope scope(token);
    std::thread canceller([&token] { token.request(); });
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::cancelled);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    canceller.join();
}

TEST_F(connection_wait, a_closed_listener_fails_as_no_socket) {
    listener.Close();
    EXPECT_EQ(wait_for_connection(listener, flag), connection_wait_end::failed);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
