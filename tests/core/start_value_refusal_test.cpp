// Which start values the parser takes: a value whose keystream stops, stays one byte, or
// repeats after a few bytes scrambles next to nothing, and is refused; the bit-serial
// reference's own bytes show each verdict.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/keystream.h"

namespace {

keystream_words with_ones(std::initializer_list<int> positions) {
    keystream_words value{};
    for (int p : positions) value[p / 32] |= 1u << (p % 32);
    return value;
}

keystream_words every_position() {
    keystream_words value;
    value.fill(0xFFFFFFFFu);
    value[7] = 0x7FFFFFFFu;
    return value;
}

// The reference's bytes under value, from byte skip on. Past 8192 bytes every raw cycle of
// up to 65536 bits has been reached and has settled the decimation (each byte takes at least
// 16 raw bits).
std::vector<std::uint8_t> reference_bytes(const keystream_words& value, std::size_t count,
                                          std::size_t skip = 8192) {
    const keystream_words before = start_value_in_force();
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    put_start_value_in_force(before);
    for (std::size_t i = 0; i < skip; ++i) keystream_byte(state);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = keystream_byte(state);
    return bytes;
}

bool repeats_every(const std::vector<std::uint8_t>& bytes, std::size_t period) {
    for (std::size_t i = 0; i + period < bytes.size(); ++i)
        if (bytes[i] != bytes[i + period]) return false;
    return true;
}

// The smallest period up to limit that the bytes show, or 0.
std::size_t shortest_period(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
    for (std::size_t d = 1; d <= limit; ++d)
        if (repeats_every(bytes, d)) return d;
    return 0;
}

enum class verdict { accepted, degenerate, short_cycle };

struct value_case {
    const char* name;
    keystream_words value;
    verdict expected;
    std::size_t repeat_bytes = 0;  // short_cycle: the bytes' period
};

void PrintTo(const value_case& c, std::ostream* os) {
    *os << c.name;
}

class start_value_refusal : public testing::TestWithParam<value_case> {};

TEST_P(start_value_refusal, follows_what_the_reference_bytes_do) {
    const value_case& c = GetParam();
    const parsed_start_value parsed = parse_start_value(format_start_value(c.value));
    switch (c.expected) {
        case verdict::accepted: {
            ASSERT_TRUE(parsed.value);
            EXPECT_EQ(*parsed.value, c.value);
            EXPECT_EQ(start_value_repeat_bytes(c.value), 0u);
            // No period of up to 4096 bytes in 64 KiB.
            EXPECT_EQ(shortest_period(reference_bytes(c.value, 1 << 16), 4096), 0u);
            break;
        }
        case verdict::degenerate:
            ASSERT_FALSE(parsed.value);
            EXPECT_EQ(parsed.error, start_value_error::degenerate);
            break;
        case verdict::short_cycle: {
            ASSERT_FALSE(parsed.value);
            EXPECT_EQ(parsed.error, start_value_error::short_cycle);
            EXPECT_EQ(parsed.repeat_bytes, c.repeat_bytes);
            EXPECT_EQ(start_value_repeat_bytes(c.value), c.repeat_bytes);
            // Four turns of the bytes, and no shorter period than the one named.
            const std::vector<std::uint8_t> bytes = reference_bytes(c.value, 4 * c.repeat_bytes);
            EXPECT_EQ(shortest_period(bytes, c.repeat_bytes), c.repeat_bytes);
            break;
        }
    }
}

keystream_words random_value(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    keystream_words value;
    for (std::uint32_t& word : value) word = static_cast<std::uint32_t>(random());
    value[7] &= 0x7FFFFFFFu;
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    values, start_value_refusal,
    testing::Values(
        value_case{"built_in", default_start_value(), verdict::accepted},
        value_case{"random_1", random_value(1), verdict::accepted},
        value_case{"random_2", random_value(2), verdict::accepted},
        // Sparse and dense values, whose raw bits repeat only after far more than 65536.
        value_case{"ones_at_0_and_1", with_ones({0, 1}), verdict::accepted},
        value_case{"ones_at_0_and_2", with_ones({0, 2}), verdict::accepted},
        value_case{"ones_at_0_and_31", with_ones({0, 31}), verdict::accepted},
        value_case{"ones_at_0_and_200", with_ones({0, 200}), verdict::accepted},
        value_case{"ones_at_100_101_102", with_ones({100, 101, 102}), verdict::accepted},
        value_case{"ones_at_5_77_200_254", with_ones({5, 77, 200, 254}), verdict::accepted},
        value_case{"every_position", every_position(), verdict::accepted},
        // No byte at all from some point on, or one byte for ever.
        value_case{"zero", {}, verdict::degenerate},
        value_case{"one_at_0", with_ones({0}), verdict::degenerate},
        value_case{"one_at_254", with_ones({254}), verdict::degenerate},
        value_case{"ones_at_0_and_128", with_ones({0, 128}), verdict::degenerate},
        // 2800...0: d3 4d 34 over and over; 4800...0: 92 49 24.
        value_case{"ones_at_251_and_253", with_ones({251, 253}), verdict::short_cycle, 3},
        value_case{"ones_at_251_and_254", with_ones({251, 254}), verdict::short_cycle, 3},
        value_case{"ones_at_200_and_254", with_ones({200, 254}), verdict::short_cycle, 29},
        value_case{"ones_at_127_and_254", with_ones({127, 254}), verdict::short_cycle, 65},
        value_case{"ones_at_0_and_254", with_ones({0, 254}), verdict::short_cycle, 129},
        // A raw period of 57460 bits, near the limit of 65536.
        value_case{"ones_at_1_and_86", with_ones({1, 86}), verdict::short_cycle, 3265}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(start_value_refusal, the_examples_are_the_values_above) {
    EXPECT_EQ(format_start_value(with_ones({251, 253})),
              "2800000000000000000000000000000000000000000000000000000000000000");
    EXPECT_EQ(format_start_value(with_ones({251, 254})),
              "4800000000000000000000000000000000000000000000000000000000000000");
    const std::vector<std::uint8_t> bytes = reference_bytes(with_ones({251, 253}), 6, 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xd3, 0x4d, 0x34, 0xd3, 0x4d, 0x34}));
}

}  // namespace
