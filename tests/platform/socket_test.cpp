/*
 * Exercises CSocket and the winsock calls over real loopback connections: binding, connecting,
 * accepting, transfer, error codes and, above all, how blocked calls are cancelled. Blocking calls
 * run the calling thread's pump hook while they wait, and the tests use that hook to learn that a
 * wait has begun, to count pumps or to act as the peer. A cancel comes either from
 * CancelBlockingCall on one socket or from a cancel_token made current by a cancel_scope, and
 * shows as WSAEINTR. Hooks belong to a thread and capture locals by reference, so they are cleared
 * when a test or its thread ends.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"

namespace {

// Removes the thread's pump hook when a test ends, however it ends.
struct pump_hook_guard {
    ~pump_hook_guard() { set_pump_hook({}); }
};

// A loopback port that nothing listens on: bound once, then given back.
unsigned closed_port() {
    CSocket probe;
    EXPECT_TRUE(probe.Create(0));
    // The port is read before probe is destroyed, while the socket still holds it.
    return local_port(probe);
}

TEST(socket, create_binds_a_port_at_once) {
    CSocket socket;
    ASSERT_TRUE(socket.Create(0));
    // An unbound socket would report port 0, so a nonzero port shows that Create has bound it.
    EXPECT_NE(local_port(socket), 0u);
}

TEST(socket, create_on_a_port_in_use_fails_and_leaves_no_descriptor) {
    CSocket first;
    ASSERT_TRUE(first.Create(0));
    CSocket second;
    EXPECT_FALSE(second.Create(local_port(first)));
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    EXPECT_EQ(second.handle(), INVALID_SOCKET);
}

TEST(socket, accepted_connection_comes_from_the_connecting_socket) {
    loopback_pair pair;
    winsock::socket_address peer;
    ASSERT_EQ(winsock::getpeername(pair.server.handle(), peer), 0);
    EXPECT_EQ(winsock::port_of(peer), local_port(pair.client));
    EXPECT_EQ(pair.client.Send("ping", 4), 4);
    char buffer[4];
    EXPECT_EQ(pair.server.Receive(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
}

TEST(socket, connect_takes_the_port_modulo_65536) {
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    // For example, port 40000 is passed as 105536, whose low 16 bits are 40000 again.
    EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener) + 65536));
}

TEST(socket, connect_to_a_closed_port_is_refused) {
    unsigned port = closed_port();
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    EXPECT_FALSE(client.Connect("127.0.0.1", port));
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST(socket, calls_on_a_socket_never_created_say_it_is_no_socket) {
    CSocket never_created;
    EXPECT_EQ(winsock::listen(never_created.handle(), 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    // Clears the code left by the call before, so that the next check can pass only if Connect
    // sets it itself.
    WSASetLastError(0);
    EXPECT_FALSE(never_created.Connect("127.0.0.1", 1));
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    WSASetLastError(0);
    CSocket connected;
    EXPECT_FALSE(never_created.Accept(connected));
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(socket, accept_before_listen_fails_at_once) {
    CSocket socket;
    ASSERT_TRUE(socket.Create(0));
    CSocket connected;
    EXPECT_FALSE(socket.Accept(connected));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// The accepting thread's first pump releases the canceller, so the cancel is sent once Accept is
// under way and not before it.
TEST(socket, cancel_from_another_thread_ends_a_blocked_accept) {
    pump_hook_guard guard;
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);

    std::promise<void> waiting;
    std::atomic<bool> told{false};
    set_pump_hook([&] {
        // exchange returns the old value, so only the first pump fulfils the promise; a second
        // set_value would throw.
        if (!told.exchange(true)) waiting.set_value();
    });
    std::thread canceller([&, started = waiting.get_future()]() mutable {
        started.wait();
        listener.CancelBlockingCall();
    });
    CSocket connected;
    EXPECT_FALSE(listener.Accept(connected));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    canceller.join();
    EXPECT_EQ(connected.handle(), INVALID_SOCKET);
}

TEST(socket, a_token_requested_from_the_pump_ends_a_blocked_receive) {
    pump_hook_guard guard;
    loopback_pair pair;
    cancel_token token;
    cancel_scope scope(token);
    int pumps = 0;
    set_pump_hook([&] {
        // Nothing is ever sent, so the receive can end only through the token. The request comes
        // in the third pump, and the count of 3 below shows that no further pump runs before the
        // call returns.
        if (++pumps == 3) token.request();
    });
    char byte;
    EXPECT_EQ(pair.server.Receive(&byte, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(pumps, 3);
}

// Runs body on a thread of its own, whose pump has never run, so that its first pump is due.
template <class Body>
void on_a_fresh_thread(Body body) {
    // The join keeps the caller's locals alive for as long as body uses them. A failed ASSERT
    // inside body returns from body alone, so the hook is still cleared.
    std::thread thread([&] {
        body();
        set_pump_hook({});
    });
    thread.join();
}

TEST(socket, data_that_has_arrived_is_taken_at_once_and_pumps_once_per_interval) {
    on_a_fresh_thread([] {
        loopback_pair pair;
        ASSERT_EQ(pair.client.Send("0123456789", 10), 10);
        pollfd arrived{pair.server.handle(), POLLIN, 0};
        // Waits until the bytes have reached the server's socket, so that the receives below find
        // data and need not wait for it.
        ASSERT_EQ(poll(&arrived, 1, 10000), 1);

        int pumps = 0;
        // An interval no test outlasts: after the first, due, pump none is due again.
        set_pump_hook([&] { ++pumps; }, 3'600'000);
        for (char expected : std::string("0123456789")) {
            char byte = 0;
            EXPECT_EQ(pair.server.Receive(&byte, 1), 1);
            EXPECT_EQ(byte, expected);
        }
        // Ten receives share one pump: the first is due on a fresh thread, and the interval holds
        // back the rest. A count of 0 would mean that a receiver with data always waiting never
        // pumps.
        EXPECT_EQ(pumps, 1);
    });
}

// A receiver slower than its sender always finds bytes waiting; the token must still win.
TEST(socket, a_cancel_wins_over_bytes_that_are_waiting_and_room_to_send) {
    loopback_pair pair;
    ASSERT_EQ(pair.client.Send("x", 1), 1);
    pollfd arrived{pair.server.handle(), POLLIN, 0};
    // Makes sure the byte is there before the token is requested; otherwise the receive could fail
    // merely for want of data.
    ASSERT_EQ(poll(&arrived, 1, 10000), 1);
    cancel_token token;
    cancel_scope scope(token);
    token.request();
    char byte = 0;
    EXPECT_EQ(pair.server.Receive(&byte, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(pair.server.Send("y", 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    // Once the token is reset the same byte can be read, which shows that the cancelled receive
    // did not consume it.
    token.reset();
    EXPECT_EQ(pair.server.Receive(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
}

TEST(socket, a_cancel_wins_over_a_connection_that_is_waiting) {
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    ASSERT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
    pollfd arrived{listener.handle(), POLLIN, 0};
    // The connection must already be queued, so that Accept has a real choice between taking it
    // and obeying the token.
    ASSERT_EQ(poll(&arrived, 1, 10000), 1);
    cancel_token token;
    cancel_scope scope(token);
    token.request();
    CSocket connected;
    EXPECT_FALSE(listener.Accept(connected));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(connected.handle(), INVALID_SOCKET);
    CSocket other;
    // Create still succeeds under a requested token; it is the connect that the token stops.
    ASSERT_TRUE(other.Create(0));
    EXPECT_FALSE(other.Connect("127.0.0.1", local_port(listener)));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
}

// With an interval longer than any test, only the token's wake descriptor can end the wait.
class woken_wait : public testing::TestWithParam<const char*> {};

TEST_P(woken_wait, a_request_from_another_thread_ends_a_long_idle_wait) {
    const std::string call = GetParam();
    on_a_fresh_thread([&] {
        loopback_pair pair;
        CSocket listener;
        ASSERT_TRUE(listener.Create(0));
        ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
        cancel_token token;
        cancel_scope scope(token);
        std::promise<void> waiting;
        bool told = false;
        set_pump_hook(
            [&] {
                // A plain bool is enough, since the hook runs only on the waiting thread. The
                // requester shares just the future and the token.
                if (!told) waiting.set_value();
                told = true;
            },
            3'600'000);
        std::thread requester([&token, started = waiting.get_future()]() mutable {
            started.wait();
            token.request();
        });
        bool failed = false;
        if (call == "receive") {
            char byte;
            failed = pair.server.Receive(&byte, 1) == SOCKET_ERROR;
        } else {
            CSocket connected;
            failed = !listener.Accept(connected);
        }
        // The last error belongs to this thread, so joining the requester first does not disturb
        // the code checked below.
        requester.join();
        EXPECT_TRUE(failed);
        EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    });
}

INSTANTIATE_TEST_SUITE_P(calls, woken_wait, testing::Values("receive", "accept"));

// The handshake completes before the peer's program sees the connection, so a reset that
// reaches the connecting socket before its connect returns is the connection's, not the
// connect's: the connect succeeds and the first call on the connection reports the reset.
TEST(socket, a_reset_right_after_the_handshake_is_reported_by_the_first_call) {
    on_a_fresh_thread([] {
        CSocket listener;
        ASSERT_TRUE(listener.Create(0));
        ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
        CSocket client;
        ASSERT_TRUE(client.Create(0));
        bool reset_sent = false;
        // The connect's wait pumps first (the thread's first pump is due): the peer accepts
        // and resets while the connect has not looked at its socket yet.
        set_pump_hook([&] {
            // Later pumps must do nothing, as there is one connection to accept and reset.
            if (reset_sent) return;
            reset_sent = true;
            pollfd queued{listener.handle(), POLLIN, 0};
            ASSERT_EQ(poll(&queued, 1, 10000), 1);
            const int accepted = accept(listener.handle(), nullptr, nullptr);
            ASSERT_GE(accepted, 0);
            // Lingering switched on with a time of 0 makes close send a reset instead of an
            // orderly end of stream.
            const linger hard{1, 0};
            setsockopt(accepted, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(accepted);
            // Holds the pump until the reset has reached the client. poll reports an error or
            // hang-up even though only POLLIN is asked for.
            pollfd reset{client.handle(), POLLIN, 0};
            ASSERT_EQ(poll(&reset, 1, 10000), 1);
        });
        EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
        EXPECT_TRUE(reset_sent);
        EXPECT_EQ(client.Send("x", 1), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    });
}

TEST(socket, receive_gives_zero_after_an_orderly_close) {
    loopback_pair pair;
    pair.client.Close();
    char byte;
    // Zero marks the end of the stream and is distinct from SOCKET_ERROR, so no last error is
    // checked.
    EXPECT_EQ(pair.server.Receive(&byte, 1), 0);
}

// Small writes leave at once on a socket told so, and only on that one.
TEST(socket, no_delay_is_set_on_the_socket_it_is_asked_of) {
    loopback_pair pair;
    const auto no_delay = [](const CSocket& socket) {
        // Starts at -1, a value that would read as set if getsockopt left it untouched.
        int value = -1;
        socklen_t length = sizeof value;
        EXPECT_EQ(::getsockopt(socket.handle(), IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
        return value != 0;
    };
    EXPECT_FALSE(no_delay(pair.server));
    EXPECT_TRUE(pair.server.SetNoDelay());
    EXPECT_TRUE(no_delay(pair.server));
    EXPECT_FALSE(no_delay(pair.client));
    // The stream is the same stream.
    const char sent[] = "ab";
    ASSERT_EQ(pair.server.Send(sent, 2), 2);
    char got[2] = {};
    // Asking for one byte at a time keeps the result independent of how the stream splits the two
    // bytes.
    ASSERT_EQ(pair.client.Receive(got, 1), 1);
    ASSERT_EQ(pair.client.Receive(got + 1, 1), 1);
    EXPECT_EQ(std::string(got, 2), "ab");
}

TEST(socket, create_again_ends_a_cancel) {
    pump_hook_guard guard;
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    // The cancel stays with the socket though no call is blocked. Were it to outlive the second
    // Create, the Accept below would fail with WSAEINTR.
    listener.CancelBlockingCall();
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);

    // The connection arrives only once the accept is waiting.
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    bool connected_from_pump = false;
    set_pump_hook([&] {
        if (!connected_from_pump) {
            // Set before the connect, whose own wait can pump and enter this hook again.
            connected_from_pump = true;
            EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
        }
    });
    CSocket connected;
    EXPECT_TRUE(listener.Accept(connected));
    EXPECT_TRUE(connected_from_pump);
}

}  // namespace
