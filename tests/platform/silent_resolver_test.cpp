// Runs in network and mount namespaces of its own (ctest starts it through
// `with_own_loopback -m`), where every host lookup goes to a name server that never answers
// (silent_resolver.h).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/platform/silent_resolver.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/loopback_up.h"

namespace {

using steady = std::chrono::steady_clock;

class silent_resolver : public testing::Test {
  protected:
    void SetUp() override {
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs network and mount namespaces of its own (unshare -n -m)";
        files_.emplace();
        server_.emplace();
    }
    void TearDown() override {
        set_pump_hook({});
        server_.reset();
        files_.reset();
    }

    // A pump hook that asks token to cancel once the name server has a query, and notes when.
    void cancel_once_asked(cancel_token& token) {
        set_pump_hook([this, &token] {
            if (!requested_at_ && server_->queries() > 0) {
                requested_at_ = steady::now();
                token.request();
            }
        });
    }
    double seconds_since_request() const {
        return std::chrono::duration<double>(steady::now() - *requested_at_).count();
    }

    std::optional<silent_resolver_files> files_;
    std::optional<silent_name_server> server_;
    std::optional<steady::time_point> requested_at_;
};

// The lookups wait 30 s for an answer that never comes; the bound only catches a hang.
constexpr double generous_seconds = 2.0;

TEST_F(silent_resolver, a_cancel_abandons_a_reverse_lookup_at_once) {
    winsock::socket_address address;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(address.bytes, &ipv4, sizeof ipv4);
    address.length = sizeof ipv4;

    cancel_token token;
    const cancel_scope scope(token);
    cancel_once_asked(token);
    std::string host = "unchanged";
    EXPECT_EQ(winsock::getnameinfo(address, host), WSAEINTR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(host, "unchanged");
    ASSERT_TRUE(requested_at_) << "the name server was never asked";
    EXPECT_LT(seconds_since_request(), generous_seconds);
}

TEST_F(silent_resolver, a_cancel_abandons_a_connect_whose_name_is_being_looked_up) {
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    CSocket client;
    ASSERT_TRUE(client.Create(0));

    cancel_token token;
    const cancel_scope scope(token);
    cancel_once_asked(token);
    EXPECT_FALSE(client.Connect("receiver.halvik.test", local_port(listener)));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    ASSERT_TRUE(requested_at_) << "the name server was never asked";
    EXPECT_LT(seconds_since_request(), generous_seconds);
}

}  // namespace
