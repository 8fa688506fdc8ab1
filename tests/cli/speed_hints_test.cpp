// When halvik-cli points to a speed mode: the timings come from the table, so that the rule
// is checked exactly; smallest_round_trip is checked on a real connection.

#include "cli/speed_hints.h"

#include <gtest/gtest.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/round_trip.h"
#include "tests/support/loopback_pair.h"

namespace {

using std::chrono::microseconds;

// One receiving run as timings: 256 chunks at the first duration, then 1000 at the second, and
// whether a hint is due.
struct receiving_case {
    const char* name;
    // False stands for a receiver that already flushes only at the end, for which the hint would
    // have nothing to offer however slow the flushes are.
    bool flush_each_chunk;
    microseconds first_mib_flush;  // each chunk's in the first MiB
    microseconds later_flush;
    bool hinted;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of
// receiving_case; failures then show the row's name instead of its raw bytes.
void PrintTo(const receiving_case& c, std::ostream* os) {
    *os << c.name;
}

class ReceiverHint : public testing::TestWithParam<receiving_case> {};

// The row's timings are handed straight to speed_hints, so nothing is slept or written to disk and
// the limit can be tested to the microsecond.
TEST_P(ReceiverHint, ComesOnceWhenTheFlushesOfTheFirstMibTakeOverAMillisecond) {
    const receiving_case& c = GetParam();
    transfer_options options;
    options.flush_each_chunk = c.flush_each_chunk;
    std::vector<std::string> said;
    // Lines are collected in said instead of being printed. The last argument supplies a round
    // trip, which a receiving run has no use for, so it gives none.
    speed_hints hints(
        options, [&](const std::string& line) { said.push_back(line); },
        [] { return std::optional<microseconds>(); });
    // 256 chunks of 4096 bytes are 1,048,576 bytes, exactly 1 MiB. The check stands before each
    // call, so the hint may come from the 256th call but not from the first 255.
    for (int chunk = 0; chunk < 256; ++chunk) {
        EXPECT_TRUE(said.empty()) << "before the first MiB is in";
        hints.chunk_flushed(4096, c.first_mib_flush);
    }
    // Almost 4 MiB more: a hint repeated for each MiB would show up here, and so would one set off
    // by the 9000 microseconds of slow_only_later.
    for (int chunk = 0; chunk < 1000; ++chunk) hints.chunk_flushed(4096, c.later_flush);
    // Must stop the test on failure, because said[0] is read next.
    ASSERT_EQ(said.size(), c.hinted ? 1u : 0u);
    if (c.hinted) {
        EXPECT_NE(said[0].find("--flush-at-end"), std::string::npos) << said[0];
    }
}

// The limit itself is not slow: 1000 microseconds a chunk gives no hint, 1001 does.
INSTANTIATE_TEST_SUITE_P(
    Flushes, ReceiverHint,
    testing::Values(
        receiving_case{"slow", true, microseconds(2000), microseconds(2000), true},
        receiving_case{"just_over", true, microseconds(1001), microseconds(1001), true},
        receiving_case{"a_millisecond", true, microseconds(1000), microseconds(1000), false},
        receiving_case{"fast", true, microseconds(50), microseconds(50), false},
        // Judged on the first MiB alone.
        receiving_case{"slow_only_later", true, microseconds(50), microseconds(9000), false},
        receiving_case{"already_at_the_end", false, microseconds(9000), microseconds(9000), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiverHint, AveragesOverTheFirstMib) {
    transfer_options options;
    std::vector<std::string> said;
    speed_hints hints(
        options, [&](const std::string& line) { said.push_back(line); },
        [] { return std::optional<microseconds>(); });
    // One flush of a second among quick ones holds the transfer as much as slow ones would.
    hints.chunk_flushed(4096, std::chrono::seconds(1));
    // Starts at 1 because the slow chunk is the first of the 256. The sum is 1,000,000 + 255 * 10
    // = 1,002,550 microseconds, about 3916 a chunk and so over 1000, though 255 of the flushes
    // were quick.
    for (int chunk = 1; chunk < 256; ++chunk) hints.chunk_flushed(4096, microseconds(10));
    EXPECT_EQ(said.size(), 1u);
}

struct sending_case {
    const char* name;
    unsigned chunks_in_flight;
    // Empty when the system cannot measure it; no hint is then expected.
    std::optional<microseconds> round_trip;
    bool hinted;
};

void PrintTo(const sending_case& c, std::ostream* os) {
    *os << c.name;
}

class SenderHint : public testing::TestWithParam<sending_case> {};

// Besides the hint, this checks when the round trip is asked for: not before the first MiB is
// acknowledged, and at most once in the run.
TEST_P(SenderHint, ComesOnceWhenTheRoundTripIsTwoMillisecondsOrMore) {
    const sending_case& c = GetParam();
    transfer_options options;
    options.chunks_in_flight = c.chunks_in_flight;
    std::vector<std::string> said;
    int asked = 0;
    speed_hints hints(
        options, [&](const std::string& line) { said.push_back(line); },
        [&] {
            ++asked;
            return c.round_trip;
        });
    // 255 * 4096 is 1,044,480 bytes, one chunk short of 1 MiB; the first call of the next loop
    // completes it.
    for (int chunk = 0; chunk < 255; ++chunk) hints.chunk_acknowledged(4096);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(asked, 0) << "asked before the first MiB was acknowledged";
    for (int chunk = 0; chunk < 1000; ++chunk) hints.chunk_acknowledged(4096);
    // At most one rather than exactly one: a sender that already has 64 chunks in flight gets no
    // hint, so it need not ask.
    EXPECT_LE(asked, 1);
    ASSERT_EQ(said.size(), c.hinted ? 1u : 0u);
    if (c.hinted) {
        EXPECT_NE(said[0].find("--in-flight 64"), std::string::npos) << said[0];
    }
}

// Here the limit counts as slow: 2000 microseconds gives the hint, 1999 does not.
INSTANTIATE_TEST_SUITE_P(RoundTrips, SenderHint,
                         testing::Values(sending_case{"twenty_ms", 1, microseconds(20000), true},
                                         sending_case{"two_ms", 1, microseconds(2000), true},
                                         sending_case{"just_under", 1, microseconds(1999), false},
                                         sending_case{"loopback", 1, microseconds(30), false},
                                         sending_case{"unknown", 1, std::nullopt, false},
                                         sending_case{"already_in_flight", 64, microseconds(20000),
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// User-mode emulators pass no TCP_INFO through; the hint then never comes.
TEST(SmallestRoundTrip, IsKnownOnAConnectionWhereTheSystemMeasuresIt) {
    loopback_pair pair;
    tcp_info info{};
    socklen_t length = sizeof info;
    // The kernel sets length to the bytes it filled in. If they end before the end of tcpi_rtt,
    // that field was not reported, and the test is skipped as when the call fails.
    if (::getsockopt(pair.client.handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_rtt) + sizeof info.tcpi_rtt)
        GTEST_SKIP() << "this system gives no TCP_INFO";
    const auto round_trip = smallest_round_trip(pair.client);
    ASSERT_TRUE(round_trip.has_value());
    // Loopback usually answers in well under a millisecond, so a value cut to whole milliseconds
    // would be 0 and fail here.
    EXPECT_GT(round_trip->count(), 0);
}

}  // namespace
