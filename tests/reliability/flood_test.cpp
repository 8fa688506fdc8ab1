// A receiver waiting for its sender is hit by a thousand connections from the wrong port.
// Each must be closed, nothing may pile up, and the right sender must still get its file
// through whole.
#include <gtest/gtest.h>

#include "reliability_support.h"
#include "sessions/send_session.h"

namespace {

TEST(connection_flood, wrong_ports_are_turned_away_and_the_sender_gets_through) {
    scratch_folder scratch;
    const auto source = scratch.path() / "source.bin";
    const auto target = scratch.path() / "received.bin";
    const bytes content = pattern_bytes(3 * 4096 + 17);
    write_bytes(source, content);

    test_view receiver;
    test_view sender;
    receiver.file_name() = widen(target.string());
    sender.file_name() = widen(source.string());
    receiver.peer_number() = sender.own_number();
    sender.peer_number() = receiver.own_number();
    const unsigned port = receiver.own_port();
    ASSERT_NE(port, 0u);

    const std::size_t descriptors = open_descriptors();
    {
        background_receive run(receiver);
        for (int i = 0; i < 1000; ++i) {
            CSocket intruder;
            ASSERT_TRUE(intruder.Create(0));
            ASSERT_TRUE(intruder.Connect("127.0.0.1", port)) << "connection " << i;
            // Closed without a byte: an orderly end, or a reset if the close raced ahead.
            unsigned char byte = 0;
            ASSERT_LE(intruder.Receive(&byte, 1), 0) << "connection " << i;
        }
        run_send(sender);
    }

    EXPECT_TRUE(receiver.messages.empty());
    EXPECT_TRUE(sender.messages.empty());
    EXPECT_EQ(read_bytes(target), content);
    EXPECT_EQ(receiver.renewals, 1);
    EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
