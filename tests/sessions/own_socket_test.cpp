/*
 * Checks that a socket made by make_own_socket and the number read back by look_up_own_number
 * agree, on a free port, on a port already taken and with no socket at all. A failure is reported
 * through the error code and an empty end, while the socket object itself is still handed out.
 */
#include "sessions/own_socket.h"

#include <gtest/gtest.h>

#include "platform/socket.h"
#include "platform/socket_errors.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/loopback_up.h"

namespace {

TEST(own_socket, is_created_on_a_port_the_system_chooses_and_shows_that_port) {
    bring_loopback_up_if_isolated();
    const own_socket made = make_own_socket(0);
    ASSERT_NE(made.socket, nullptr);
    EXPECT_EQ(made.error, 0);
    ASSERT_NE(made.socket->handle(), INVALID_SOCKET);

    const own_number own = look_up_own_number(made.socket.get());
    ASSERT_TRUE(own.end.has_value());
    EXPECT_EQ(own.end->port, local_port(*made.socket));
    EXPECT_EQ(own.text, format_peer_number(*own.end));
    EXPECT_EQ(own.error, 0);
}

TEST(own_socket, on_a_port_in_use_is_handed_out_dead_with_the_code) {
    const own_socket first = make_own_socket(0);
    ASSERT_EQ(first.error, 0);
    // The first socket is still alive here and keeps its port bound, so asking for the same port
    // must fail with WSAEADDRINUSE.
    const own_socket second = make_own_socket(local_port(*first.socket));
    ASSERT_NE(second.socket, nullptr);
    EXPECT_EQ(second.error, WSAEADDRINUSE);
    EXPECT_EQ(second.socket->handle(), INVALID_SOCKET);
    EXPECT_FALSE(look_up_own_number(second.socket.get()).end.has_value());
}

TEST(own_socket, without_a_socket_the_number_reads_error) {
    const own_number own = look_up_own_number(nullptr);
    EXPECT_FALSE(own.end.has_value());
    EXPECT_EQ(own.text, u"грешка");
}

}  // namespace
