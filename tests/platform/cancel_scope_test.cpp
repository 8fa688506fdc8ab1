#include "platform/cancel_scope.h"

#include <gtest/gtest.h>

namespace {

TEST(cancel_scope, a_nested_scope_hides_the_outer_token_until_it_ends) {
    cancel_token outer, inner;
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
            inner.reset();
        }
        EXPECT_TRUE(cancel_scope::cancel_requested_on_this_thread());
    }
    EXPECT_FALSE(cancel_scope::cancel_requested_on_this_thread());
}

}  // namespace
