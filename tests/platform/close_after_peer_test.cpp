// Closing a connection whose port is bound again at once: the peer closes first, so that the
// TIME_WAIT is the peer's and the same four addresses can connect again even without TCP
// timestamps, which Windows leaves off by default. Runs in a network namespace of its own,
// whose TCP settings it may change.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/loopback_up.h"

namespace {

using namespace std::chrono_literals;

class close_after_peer : public testing::Test {
  protected:
    void SetUp() override {
        // Only where the setting is the test's own.
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
        std::ofstream("/proc/sys/net/ipv4/tcp_timestamps") << "0\n";
        ASSERT_TRUE(listener.Create(0));
        ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
        ASSERT_TRUE(ours.Create(0));
        port = local_port(ours);
        ASSERT_TRUE(ours.Connect("127.0.0.1", local_port(listener)));
        ASSERT_TRUE(listener.Accept(theirs));
    }

    // theirs has seen the end of the stream from ours.
    bool theirs_sees_the_end() {
        unsigned char byte = 0;
        return theirs.Receive(&byte, 1) == 0;
    }

    CSocket listener, ours, theirs;
    unsigned port = 0;
};

TEST_F(close_after_peer, leaves_the_first_close_to_the_peer_and_the_addresses_free) {
    std::thread closing([this] { ours.CloseAfterPeer(1h); });
    // While ours waits it sends nothing, not even its end. A wrong close would show within
    // the poll; a right one can take any time.
    pollfd ready{theirs.handle(), POLLIN | POLLRDHUP, 0};
    EXPECT_EQ(::poll(&ready, 1, 200), 0);
    theirs.Close();
    closing.join();
    EXPECT_EQ(ours.handle(), INVALID_SOCKET);

    // The TIME_WAIT is the listener side's: from the same port to the same listener again.
    CSocket next;
    ASSERT_TRUE(next.Create(port)) << WSAGetLastError();
    EXPECT_TRUE(next.Connect("127.0.0.1", local_port(listener))) << WSAGetLastError();
}

TEST_F(close_after_peer, closes_anyway_once_the_limit_has_passed) {
    ours.CloseAfterPeer(50ms);
    EXPECT_EQ(ours.handle(), INVALID_SOCKET);
    EXPECT_TRUE(theirs_sees_the_end());
}

TEST_F(close_after_peer, closes_at_once_when_the_run_is_abandoned) {
    cancel_token token;
    token.request();
    {
        cancel_scope scope(token);
        ours.CloseAfterPeer(1h);
    }
    EXPECT_EQ(ours.handle(), INVALID_SOCKET);
    EXPECT_TRUE(theirs_sees_the_end());
}

}  // namespace
