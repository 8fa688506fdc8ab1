// Runs in a network namespace of its own (ctest starts it through with_own_loopback), where
// loopback is the only interface and no name server can be reached.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/loopback_up.h"

namespace {

// Checks the namespace before it touches the interface: a run outside one is skipped and the
// host's loopback is left alone. Neither a skip nor a failed assertion in SetUp lets the test body
// run.
class isolated_network : public testing::Test {
  protected:
    void SetUp() override {
        if (!loopback_is_the_only_interface()) {
            GTEST_SKIP() << "needs a network namespace of its own (unshare -n)";
        }
        ASSERT_TRUE(bring_loopback_up());
    }
};

// Takes the address in host order, as the INADDR_ constants are: INADDR_LOOPBACK is 0x7F000001,
// which htonl lays out as the bytes 127, 0, 0, 1. The port stays 0.
winsock::socket_address ipv4_address(std::uint32_t host_order) {
    winsock::socket_address address;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(host_order);
    std::memcpy(address.bytes, &ipv4, sizeof ipv4);
    address.length = sizeof ipv4;
    return address;
}

// The .invalid domain is reserved and never resolves, so the failure does not hang on the network.
TEST_F(isolated_network, an_unresolvable_name_fails_as_an_invalid_address) {
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 80));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(isolated_network, a_host_name_is_resolved_to_its_address) {
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    CSocket client;
    ASSERT_TRUE(client.Create(0));
    EXPECT_TRUE(client.Connect("localhost", local_port(listener)));
}

TEST_F(isolated_network, all_local_addresses_are_named_as_the_outward_address) {
    EXPECT_EQ(winsock::outward_ipv4_address(), INADDR_LOOPBACK);
    std::string loopback_name, any_name;
    ASSERT_EQ(winsock::getnameinfo(ipv4_address(INADDR_LOOPBACK), loopback_name), 0);
    ASSERT_EQ(winsock::getnameinfo(ipv4_address(INADDR_ANY), any_name), 0);
    EXPECT_EQ(any_name, loopback_name);
    EXPECT_TRUE(any_name == "localhost" || any_name == "127.0.0.1") << any_name;
}

// Create has already bound the port, so the address read before listen still holds when the sender
// connects.
TEST_F(isolated_network, own_number_of_a_new_socket_can_be_connected_to) {
    CSocket receiver;
    ASSERT_TRUE(receiver.Create(0));
    winsock::socket_address own;
    ASSERT_EQ(winsock::getsockname(receiver.handle(), own), 0);
    std::string host;
    ASSERT_EQ(winsock::getnameinfo(own, host), 0);
    ASSERT_EQ(winsock::listen(receiver.handle(), 1), 0);
    CSocket sender;
    ASSERT_TRUE(sender.Create(0));
    EXPECT_TRUE(sender.Connect(host, winsock::port_of(own)));
}

TEST_F(isolated_network, numeric_host_gives_dotted_text_and_the_outward_address_for_any) {
    std::string loopback, any;
    ASSERT_EQ(winsock::numeric_host(ipv4_address(INADDR_LOOPBACK), loopback), 0);
    ASSERT_EQ(winsock::numeric_host(ipv4_address(INADDR_ANY), any), 0);
    EXPECT_EQ(loopback, "127.0.0.1");
    EXPECT_EQ(any, "127.0.0.1");
}

}  // namespace
