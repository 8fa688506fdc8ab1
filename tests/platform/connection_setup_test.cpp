#include "platform/connection_setup.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <future>
#include <vector>

#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"

namespace {

int int_option(const CSocket& socket, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(::getsockopt(socket.handle(), level, name, &value, &length), 0);
    return value;
}

// Another program's socket on the same port, with SO_REUSEADDR as such a program may set.
// Returns the errno of its bind, 0 when it got the port.
int bind_another_socket(unsigned port, bool reuse) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    const int on = reuse ? 1 : 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    const int error_number = result == 0 ? 0 : errno;
    ::close(fd);
    return error_number;
}

// A port that a closed connection's TIME_WAIT holds: its socket closed first.
unsigned port_in_time_wait() {
    loopback_pair pair;
    const unsigned port = local_port(pair.client);
    pair.client.Close();
    pair.server.Close();
    return port;
}

struct limits_guard {
    dead_connection_limits saved = current_dead_connection_limits();
    ~limits_guard() { set_dead_connection_limits(saved); }
};

TEST(dead_connection_limits, are_set_on_both_ends_of_a_connection) {
    loopback_pair pair;
    for (const CSocket* end : {&pair.client, &pair.server}) {
        EXPECT_EQ(int_option(*end, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPIDLE), 15);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPINTVL), 5);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPCNT), 6);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_USER_TIMEOUT), 60000);
    }
}

TEST(dead_connection_limits, shortened_ones_apply_to_the_next_connections) {
    limits_guard restore;
    set_dead_connection_limits(
        {std::chrono::seconds(1), std::chrono::seconds(2), 3, std::chrono::milliseconds(4000)});
    loopback_pair pair;
    for (const CSocket* end : {&pair.client, &pair.server}) {
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPIDLE), 1);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPINTVL), 2);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_KEEPCNT), 3);
        EXPECT_EQ(int_option(*end, IPPROTO_TCP, TCP_USER_TIMEOUT), 4000);
    }
}

// A peer that stays connected but takes nothing (a stopped receiver whose buffers are full)
// ends a send once the unacknowledged-data limit has passed, as a vanished one would.
TEST(dead_connection_limits, a_window_closed_past_the_limit_ends_the_send) {
    limits_guard restore;
    set_dead_connection_limits(
        {std::chrono::seconds(1), std::chrono::seconds(1), 2, std::chrono::milliseconds(1000)});
    CSocket listener, client, server;
    ASSERT_TRUE(listener.Create(0));
    const int small = 4096;
    ::setsockopt(listener.handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    ASSERT_TRUE(client.Create(0));
    ASSERT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
    ASSERT_TRUE(listener.Accept(server));

    const std::vector<unsigned char> data(std::size_t{64} << 20);
    auto sending = std::async(std::launch::async, [&] {
        const long sent = client.Send(data.data(), data.size());
        return sent == SOCKET_ERROR ? WSAGetLastError() : 0;
    });
    // Only a guard against a hang: the limit is a second.
    if (sending.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        client.CancelBlockingCall();
    EXPECT_EQ(sending.get(), WSAETIMEDOUT);
}

TEST(self_connect, to_the_sockets_own_port_is_refused) {
    CSocket socket;
    ASSERT_TRUE(socket.Create(0));
    EXPECT_FALSE(socket.Connect("127.0.0.1", local_port(socket)));
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST(self_connect, a_connection_between_two_sockets_is_not_one) {
    loopback_pair pair;
    EXPECT_FALSE(connected_to_itself(pair.client.handle()));
    EXPECT_FALSE(connected_to_itself(pair.server.handle()));
}

TEST(fixed_port, held_only_by_time_wait_is_bound_again_at_once) {
    const unsigned port = port_in_time_wait();
    // Without the flag the port is still taken: the TIME_WAIT is there.
    ASSERT_EQ(bind_another_socket(port, false), EADDRINUSE);
    CSocket next;
    EXPECT_TRUE(next.Create(port)) << WSAGetLastError();
}

// How our socket came to hold its port, and what it does with it; use gives the socket that
// holds the port afterwards (ours, or a connection accepted on it).
struct holder_case {
    const char* name;
    bool past_time_wait;
    std::function<CSocket*(CSocket& ours, CSocket& spare)> use;
};

void PrintTo(const holder_case& c, std::ostream* os) {
    *os << c.name;
}

class fixed_port_held : public testing::TestWithParam<holder_case> {};

TEST_P(fixed_port_held, is_shared_with_no_other_socket) {
    const unsigned port = GetParam().past_time_wait ? port_in_time_wait() : 0;
    CSocket ours, spare, listener;
    ASSERT_TRUE(ours.Create(port));
    const unsigned held = local_port(ours);
    CSocket* holder = GetParam().use(ours, spare);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->handle(), INVALID_SOCKET);
    EXPECT_EQ(bind_another_socket(held, true), EADDRINUSE);
    EXPECT_EQ(bind_another_socket(held, false), EADDRINUSE);
}

CSocket* listen_on(CSocket& s) {
    return winsock::listen(s.handle(), 1) == 0 ? &s : nullptr;
}

// A listener elsewhere that ours connects to, kept for the test's length.
CSocket* connect_out(CSocket& ours, CSocket& listener) {
    if (!listener.Create(0) || winsock::listen(listener.handle(), 1) != 0) return nullptr;
    return ours.Connect("127.0.0.1", local_port(listener)) ? &ours : nullptr;
}

// A connection accepted on ours, which then stops listening: the connection keeps the port.
CSocket* accept_then_close(CSocket& ours, CSocket& accepted) {
    if (!listen_on(ours)) return nullptr;
    CSocket client;
    if (!client.Create(0) || !client.Connect("127.0.0.1", local_port(ours))) return nullptr;
    if (!ours.Accept(accepted)) return nullptr;
    ours.Close();
    return &accepted;
}

INSTANTIATE_TEST_SUITE_P(
    holders, fixed_port_held,
    testing::Values(holder_case{"created", false, [](CSocket& s, CSocket&) { return &s; }},
                    holder_case{"created_past_time_wait", true,
                                [](CSocket& s, CSocket&) { return &s; }},
                    holder_case{"listening_past_time_wait", true,
                                [](CSocket& s, CSocket&) { return listen_on(s); }},
                    holder_case{"connected", false, connect_out},
                    holder_case{"connected_past_time_wait", true, connect_out},
                    holder_case{"accepted_past_time_wait", true, accept_then_close}),
    [](const testing::TestParamInfo<holder_case>& info) { return std::string(info.param.name); });

}  // namespace
