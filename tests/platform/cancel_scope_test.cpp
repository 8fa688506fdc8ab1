/*
 * Checks that a cancel request is seen through the innermost scope on the current thread, and that
 * a token's wake descriptor follows its state. A scope makes its token the one the thread asks
 * about and restores the previous one when it ends. The descriptor lets a poll notice a request,
 * also one made by a signal handler.
 */
#include "platform/cancel_scope.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <atomic>

namespace {

TEST(cancel_scope, a_nested_scope_hides_the_outer_token_until_it_ends) {
    cancel_token outer, inner;
    // Requested before any scope exists: a token counts for the thread only while a scope holds
    // it.
    outer.request();
    EXPECT_FALSE(cancel_scope::cancel_requested_on_this_thread());
    {
        cancel_scope outer_scope(outer);
        EXPECT_TRUE(cancel_scope::cancel_requested_on_this_thread());
        {
            cancel_scope inner_scope(inner);
            EXPECT_FALSE(cancel_scope::cancel_requested_on_this_thread());
            inner.request();
            EXPECT_TRUE(cancel_scope::cancel_requested_on_this_thread());
            // With inner cleared, the true answer after this scope can only come from outer.
            inner.reset();
        }
        EXPECT_TRUE(cancel_scope::cancel_requested_on_this_thread());
    }
    EXPECT_FALSE(cancel_scope::cancel_requested_on_this_thread());
}

bool wake_readable(const cancel_token& token) {
    pollfd entry{token.wake_descriptor(), POLLIN, 0};
    // A zero timeout makes this a look at the present state, without waiting.
    return poll(&entry, 1, 0) == 1;
}

TEST(cancel_token, the_wake_descriptor_is_readable_exactly_while_requested) {
    cancel_token token;
    ASSERT_GE(token.wake_descriptor(), 0);
    EXPECT_FALSE(wake_readable(token));
    token.request();
    token.request();
    EXPECT_TRUE(wake_readable(token));
    token.drain_if_not_requested();  // requested: kept
    EXPECT_TRUE(wake_readable(token));
    token.reset();
    EXPECT_FALSE(token.requested());
    EXPECT_FALSE(wake_readable(token));
}

// Far more requests than a pipe holds: none of them blocks, and the token stays readable.
TEST(cancel_token, requests_never_block_however_many_come) {
    cancel_token token;
    for (int i = 0; i < 200000; ++i) token.request();
    EXPECT_TRUE(wake_readable(token));
    // A single reset clears whatever all those requests left in the descriptor.
    token.reset();
    EXPECT_FALSE(wake_readable(token));
}

// A handler receives only the signal number, so the token reaches it through this pointer, set
// before the handler is installed.
cancel_token* signalled_token = nullptr;
extern "C" void request_from_handler(int) {
    signalled_token->request();
}

TEST(cancel_token, a_request_from_a_signal_handler_wakes_a_poll) {
    cancel_token token;
    signalled_token = &token;
    struct sigaction action = {}, saved = {};
    action.sa_handler = request_from_handler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
    // raise returns only after the handler has run, so the request is already visible on the next
    // line.
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_TRUE(token.requested());
    pollfd entry{token.wake_descriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 10000), 1);
    // The old action goes back while token still exists, because the handler uses a pointer to
    // this local.
    sigaction(SIGUSR1, &saved, nullptr);
}

}  // namespace
