// Hundreds of transfers in a row through the same two dialogs, each run renewing both
// sockets. Descriptors must come back to the same count and memory must stay flat; the
// figures are printed for the record.
#include <gtest/gtest.h>

#include <cstdio>

#include "reliability_support.h"
#include "sessions/send_session.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows there by
// design; LeakSanitizer checks the same property exactly in that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_memory_meaningful = false;
#else
constexpr bool resident_memory_meaningful = true;
#endif

TEST(soak, hundreds_of_transfers_keep_descriptors_and_memory_flat) {
    constexpr int transfers = 300;
    constexpr int warm_up = 30;  // allocator pools, name-service modules and the like
    constexpr std::size_t memory_slack_kib = 2048;

    scratch_folder scratch;
    const auto source = scratch.path() / "source.bin";
    const auto target = scratch.path() / "received.bin";
    test_view receiver;
    test_view sender;
    receiver.file_name() = widen(target.string());
    sender.file_name() = widen(source.string());

    std::size_t descriptors = 0;
    std::size_t resident = 0;
    for (int i = 0; i < transfers; ++i) {
        if (i == warm_up) {
            descriptors = open_descriptors();
            resident = resident_kib();
        }
        // Sizes around the chunk boundary and beyond, fresh content every time.
        const bytes content =
            pattern(static_cast<std::size_t>((i * 1237) % 9000), static_cast<unsigned>(i));
        write_all(source, content);
        receiver.peer_number() = sender.own_number();
        sender.peer_number() = receiver.own_number();
        {
            background_receive run(receiver);
            run_send(sender);
        }
        ASSERT_TRUE(receiver.messages.empty()) << "transfer " << i;
        ASSERT_TRUE(sender.messages.empty()) << "transfer " << i;
        ASSERT_EQ(read_all(target), content) << "transfer " << i;
    }
    const std::size_t descriptors_after = open_descriptors();
    const std::size_t resident_after = resident_kib();
    std::printf(
        "soak: %d transfers; descriptors %zu -> %zu; resident %zu -> %zu KiB; peak %zu KiB\n",
        transfers, descriptors, descriptors_after, resident, resident_after, peak_resident_kib());

    EXPECT_EQ(receiver.renewals, transfers);
    EXPECT_EQ(sender.renewals, transfers);
    EXPECT_EQ(descriptors_after, descriptors);
    if (resident_memory_meaningful) {
        EXPECT_LE(resident_after, resident + memory_slack_kib);
    }
}

}  // namespace
