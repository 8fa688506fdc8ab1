#include <gtest/gtest.h>

#include "platform/socket_init.h"
#include "tests/cli/cli_support.h"

// The tests run in a network namespace of their own, whose loopback starts down.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bring_loopback_up();
    AfxSocketInit();
    return RUN_ALL_TESTS();
}
