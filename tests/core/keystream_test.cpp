#include "core/keystream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool same_state(const keystream_state& a, const keystream_state& b) {
    return a.register_bits == b.register_bits && a.tap_mask == b.tap_mask && a.carry == b.carry;
}

std::vector<std::uint8_t> bytes_after_seed(keystream_state& state, int n) {
    keystream_seed(state);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(keystream_byte(state));
    return out;
}

bool position_255(const keystream_state& state) {
    return state.register_bits[7] >> 31;
}

// Puts another start value in force for one test and brings the default back afterwards.
struct start_value_guard {
    explicit start_value_guard(const keystream_words& value) { put_start_value_in_force(value); }
    ~start_value_guard() { put_start_value_in_force(default_start_value()); }
};

TEST(Keystream, InstancesAgreeWhateverTheyDidBeforeSeeding) {
    keystream_state fresh;
    keystream_state used;
    keystream_seed(used);
    for (int i = 0; i < 1000; ++i) keystream_byte(used);
    used.carry = 77;
    used.register_bits[3] = 0xDEADBEEFu;
    used.tap_mask[5] = 0x12345678u;

    EXPECT_EQ(bytes_after_seed(fresh, 300), bytes_after_seed(used, 300));
    EXPECT_TRUE(same_state(fresh, used));
}

TEST(Keystream, ClockReturnsPositionZeroAsItWasBeforeTheClock) {
    keystream_state state;
    state.register_bits[0] = 1;  // no taps: the register just drains
    EXPECT_EQ(keystream_bit(state), 1);
    EXPECT_EQ(state.register_bits[0], 0u);
    EXPECT_EQ(keystream_bit(state), 0);
}

TEST(Keystream, Position255StaysClearOverManyClocks) {
    // Every position 0..254 set and tapped gives the largest sums and carries there are.
    keystream_state full;
    full.register_bits.fill(0xFFFFFFFFu);
    full.tap_mask.fill(0xFFFFFFFFu);
    full.register_bits[7] = 0x7FFFFFFFu;
    keystream_state seeded;
    keystream_seed(seeded);
    for (keystream_state* state : {&full, &seeded}) {
        for (int i = 0; i < 20000; ++i) {
            keystream_bit(*state);
            ASSERT_FALSE(position_255(*state)) << "after clock " << i;
        }
    }
}

class FirstNewBit : public testing::TestWithParam<keystream_words> {};

TEST_P(FirstNewBit, IsTheParityOfTheStartValuesOnesBelowPosition255) {
    const keystream_words value = GetParam();
    keystream_state state;
    state.register_bits = value;
    state.tap_mask = value;
    state.carry = 0;

    int ones = 0;
    for (int p = 0; p < 255; ++p) ones += (value[p / 32] >> (p % 32)) & 1;

    keystream_bit(state);
    const int new_bit = (state.register_bits[7] >> 30) & 1;  // it entered at position 254
    EXPECT_EQ(new_bit, ones % 2);
    EXPECT_EQ(state.carry, ones / 2);
}

keystream_words words_with_ones(std::initializer_list<int> positions) {
    keystream_words value{};
    for (int p : positions) value[p / 32] |= 1u << (p % 32);
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    StartValues, FirstNewBit,
    testing::Values(default_start_value(), words_with_ones({0}), words_with_ones({0, 254}),
                    words_with_ones({3, 31, 32, 200}),
                    keystream_words{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu},
                    // Position 255 takes no part even where the tap mask has it.
                    keystream_words{0, 0, 0, 0, 0, 0, 0, 0xC0000000u}));

TEST(Keystream, EveryByteCostsAtLeastSixteenClocks) {
    keystream_state state;
    keystream_seed(state);
    for (int i = 0; i < 500; ++i) {
        keystream_state before = state;
        keystream_byte(state);
        // Clock a copy until it catches up: that many clocks went into the byte. Eight of
        // them must have been ones that ended a run (the data bits may all be zero).
        int clocks = 0;
        int ones = 0;
        while (!same_state(before, state)) {
            ones += keystream_bit(before);
            ++clocks;
            ASSERT_LT(clocks, 100000);
        }
        EXPECT_GE(clocks, 16) << "byte " << i;
        EXPECT_GE(ones, 8) << "byte " << i;
    }
}

// Takes about a second with the bit-serial generator.
TEST(Keystream, DefaultStartValueKeepsGivingBytesPastTheFirstMebibyte) {
    EXPECT_FALSE(start_value_degenerates(default_start_value()));
    keystream_state state;
    keystream_seed(state);
    const int count = 3 << 19;  // 1.5 MiB
    std::uint64_t ones = 0;
    for (int i = 0; i < count; ++i) ones += std::popcount(keystream_byte(state));
    // Far from stuck: about half of all bits are ones.
    EXPECT_GT(ones, 8ull * count * 45 / 100);
    EXPECT_LT(ones, 8ull * count * 55 / 100);
}

struct setting_case {
    const char* name;
    std::string text;
    bool accepted;
    start_value_error error;
};

std::ostream& operator<<(std::ostream& out, const setting_case& c) {
    return out << c.name;
}

class StartValueSetting : public testing::TestWithParam<setting_case> {};

TEST_P(StartValueSetting, IsAcceptedOrRejectedWithItsReason) {
    const setting_case& c = GetParam();
    const parsed_start_value parsed = parse_start_value(c.text);
    ASSERT_EQ(parsed.value.has_value(), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(parsed.error, c.error);
    }
}

const std::string pi_digits = "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89";
const std::string lower_pi = "243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c89";

// Only the all-zero value degenerates when register and tap mask start equal with zero carry:
// the output is then the 2-adic p/q, and p/q can be a non-negative integer only when no
// position is set. So a single one, or every position set, is a legal (if weak) value.
INSTANTIATE_TEST_SUITE_P(
    Texts, StartValueSetting,
    testing::Values(
        setting_case{"Upper", pi_digits, true, {}}, setting_case{"Lower", lower_pi, true, {}},
        setting_case{"SurroundingWhiteSpace", " \t" + pi_digits + "\r\n", true, {}},
        // Its bytes are all zeros from the start: it would scramble nothing.
        setting_case{"SingleOne", std::string(63, '0') + "1", false, start_value_error::degenerate},
        setting_case{"TwoOnes", std::string(63, '0') + "3", true, {}},
        setting_case{"EveryPositionBelow255", "7" + std::string(63, 'F'), true, {}},
        setting_case{"SixtyThreeDigits", pi_digits.substr(1), false,
                     start_value_error::not_64_hex_digits},
        setting_case{"SixtyFiveDigits", pi_digits + "0", false,
                     start_value_error::not_64_hex_digits},
        setting_case{"Empty", "", false, start_value_error::not_64_hex_digits},
        setting_case{"NonHexDigit", "G" + pi_digits.substr(1), false,
                     start_value_error::not_64_hex_digits},
        setting_case{"InnerSpace", pi_digits.substr(0, 32) + " " + pi_digits.substr(33), false,
                     start_value_error::not_64_hex_digits},
        setting_case{"HexPrefix", "0x" + pi_digits.substr(2), false,
                     start_value_error::not_64_hex_digits},
        setting_case{"Position255", "8" + pi_digits.substr(1), false,
                     start_value_error::position_255_set},
        setting_case{"AllPositions", std::string(64, 'f'), false,
                     start_value_error::position_255_set},
        setting_case{"AllZeros", std::string(64, '0'), false, start_value_error::degenerate}),
    [](const testing::TestParamInfo<setting_case>& info) { return std::string(info.param.name); });

TEST(StartValueSetting, DefaultIsTheFirstDigitsOfPiAndRoundTrips) {
    EXPECT_EQ(format_start_value(default_start_value()), pi_digits);
    for (const keystream_words& value :
         {default_start_value(), words_with_ones({0, 1}), words_with_ones({1, 100, 254})}) {
        const parsed_start_value parsed = parse_start_value(format_start_value(value));
        ASSERT_TRUE(parsed.value.has_value());
        EXPECT_EQ(*parsed.value, value);
    }
}

TEST(StartValueSetting, ValueInForceIsWhatSeedingLoads) {
    const keystream_words other = words_with_ones({1, 100, 254});
    std::vector<std::uint8_t> with_default;
    {
        keystream_state state;
        with_default = bytes_after_seed(state, 64);
    }
    {
        start_value_guard guard(other);
        EXPECT_EQ(start_value_in_force(), other);

        keystream_state by_hand;
        by_hand.register_bits = other;
        by_hand.tap_mask = other;
        for (int i = 0; i < 257; ++i) keystream_bit(by_hand);

        keystream_state seeded;
        keystream_seed(seeded);
        EXPECT_TRUE(same_state(seeded, by_hand));
        EXPECT_NE(bytes_after_seed(seeded, 64), with_default);
    }
    keystream_state state;
    EXPECT_EQ(bytes_after_seed(state, 64), with_default);
}

}  // namespace
