#include <gtest/gtest.h>

#include <cstdint>

#include "core/transfer_stream.h"

namespace {

constexpr std::uint64_t beyond_4_gib = (1ull << 32) + 10;

// The loops' own arithmetic walked through a size that needs more than 32 bits.
TEST(LargeSize, ChunksAreFullUntilTheRemainderAndTheCountIsRight) {
    std::uint64_t done = 0;
    std::uint64_t chunks = 0;
    std::uint64_t last = 0;
    int last_progress = -1;
    while (done < beyond_4_gib) {
        const std::uint64_t n = chunk_size(beyond_4_gib, done);
        ASSERT_GT(n, 0u);
        if (beyond_4_gib - done >= chunk_limit) {
            ASSERT_EQ(n, chunk_limit) << "at " << done;
        }
        const int progress = progress_value(done, beyond_4_gib);
        ASSERT_GE(progress, last_progress);
        ASSERT_LE(progress, 99);
        last_progress = progress;
        last = n;
        done += n;
        ++chunks;
    }
    EXPECT_EQ(done, beyond_4_gib);
    EXPECT_EQ(chunks, (1ull << 20) + 1);
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(last_progress, 99);
}

TEST(LargeSize, LastChunksAndTheirProgress) {
    EXPECT_EQ(chunk_size(beyond_4_gib, (1ull << 32) - 4096), 4096u);
    EXPECT_EQ(chunk_size(beyond_4_gib, 1ull << 32), 10u);
    EXPECT_EQ(chunk_size(beyond_4_gib, beyond_4_gib - 1), 1u);
    // 2^31 of 2^32 + 11 is just below half.
    EXPECT_EQ(progress_value(1ull << 31, beyond_4_gib), 49);
    EXPECT_EQ(progress_value((1ull << 32) - 4096, beyond_4_gib), 99);
    EXPECT_EQ(progress_value(1ull << 32, beyond_4_gib), 99);
}

TEST(Progress, SmallSizes) {
    EXPECT_EQ(progress_value(0, 0), 0);
    EXPECT_EQ(progress_value(0, 10000), 0);
    EXPECT_EQ(progress_value(4096, 10000), 40);
    EXPECT_EQ(progress_value(8192, 10000), 81);
    EXPECT_EQ(progress_value(1, 1), 50);
}

// A header can decode to any 64-bit size; for the largest, size + 1 wraps to zero, and the
// position is still a small number rather than a division by zero.
TEST(Progress, LargestSizeADecodedHeaderCanGive) {
    EXPECT_EQ(progress_value(0, UINT64_MAX), 0);
    EXPECT_EQ(progress_value(4096, UINT64_MAX), 0);
    EXPECT_EQ(progress_value(1ull << 63, UINT64_MAX), 50);
}

}  // namespace
