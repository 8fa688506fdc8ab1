// Waits on a thread whose hook has nothing to do while nothing happens: they sleep until
// their descriptor or their cancel token wakes them. That they do not wake otherwise is
// counted by bench/wake_bench.cpp; here, that they end when they should.

#include "platform/pump.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/socket.h"
#include "tests/support/loopback_pair.h"

namespace {

struct pump_hook_guard {
    ~pump_hook_guard() { set_pump_hook({}); }
};

TEST(pump, the_interval_is_the_hooks_and_falls_back_to_the_usual_one) {
    pump_hook_guard guard;
    set_pump_hook([] {}, pump_wait_until_woken);
    EXPECT_EQ(pump_wait_interval_ms(), pump_wait_until_woken);
    set_pump_interval(1000);
    EXPECT_EQ(pump_wait_interval_ms(), 1000);
    set_pump_interval(0);
    EXPECT_EQ(pump_wait_interval_ms(), pump_interval_ms);
    set_pump_hook({}, pump_wait_until_woken);
    EXPECT_EQ(pump_wait_interval_ms(), pump_interval_ms);
}

// The other thread acts once the hook has run, so the call is waiting or about to.
template <class Act>
void act_once_pumped(std::thread& other, std::promise<void>& pumped, Act act) {
    other = std::thread([act, started = pumped.get_future()]() mutable {
        started.wait();
        act();
    });
}

TEST(pump, a_wait_until_woken_ends_when_the_byte_comes) {
    pump_hook_guard guard;
    loopback_pair pair;
    cancel_token token;
    cancel_scope scope(token);
    std::promise<void> pumped;
    std::atomic<bool> told{false};
    set_pump_hook(
        [&] {
            if (!told.exchange(true)) pumped.set_value();
        },
        pump_wait_until_woken);
    std::thread sender;
    act_once_pumped(sender, pumped, [&] { pair.client.Send("x", 1); });
    char byte = 0;
    EXPECT_EQ(pair.server.Receive(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    sender.join();
}

TEST(pump, a_wait_until_woken_for_a_connection_ends_when_the_token_is_requested) {
    pump_hook_guard guard;
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(::listen(listener.handle(), 1), 0);
    cancel_token token;
    cancel_scope scope(token);
    std::promise<void> pumped;
    std::atomic<bool> told{false};
    set_pump_hook(
        [&] {
            if (!told.exchange(true)) pumped.set_value();
        },
        pump_wait_until_woken);
    std::thread canceller;
    act_once_pumped(canceller, pumped, [&] { token.request(); });
    CSocket connected;
    EXPECT_FALSE(listener.Accept(connected));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    canceller.join();
}

}  // namespace
