/*
 * Makes a failed loopback start a fatal test failure, which ends this function but not its caller.
 */
#include <gtest/gtest.h>

#include "tests/support/loopback_up.h"

void bring_loopback_up_if_isolated() {
    if (!loopback_is_the_only_interface()) return;
    ASSERT_TRUE(bring_loopback_up());
}
