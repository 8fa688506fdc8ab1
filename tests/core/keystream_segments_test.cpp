// The two places where segments made apart meet: whether a segment starts with a data bit,
// which the raw words before it decide, and the stitch that puts its bits after the bits of
// the segments before it.

#include "core/keystream/segments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/keystream.h"
#include "core/keystream/preparation.h"

namespace {

using namespace keystream_detail;

segment_plan default_plan(std::uint64_t first_is_data) {
    keystream_state state;
    keystream_seed(state);
    const prepared_state prepared = prepare(state);
    return plan_segments(keystream_path::portable, prepared.lanes, prepared.words.a, first_is_data);
}

// The raw words of -u/q one bit at a time: the next bit is u mod 2, and u becomes
// (u + bit q) / 2.
std::vector<std::uint64_t> raw_words_bit_by_bit(limbs u, const limbs& q, std::size_t count) {
    std::vector<std::uint64_t> words(count, 0);
    for (std::size_t i = 0; i < 64 * count; ++i) {
        const std::uint64_t bit = u[0] & 1u;
        words[i / 64] |= bit << (i % 64);
        const std::uint64_t mask = 0 - bit;
        unsigned __int128 carry = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            carry += static_cast<unsigned __int128>(u[k]) + (q[k] & mask);
            u[k] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        for (std::size_t k = 0; k < 3; ++k) u[k] = (u[k] >> 1) | (u[k + 1] << 63);
        u[3] = (u[3] >> 1) | (static_cast<std::uint64_t>(carry) << 63);
    }
    return words;
}

// Whether the bit after words is a data bit, the decimation run bit by bit from next_is_data.
bool next_is_data_bit_by_bit(const std::vector<std::uint64_t>& words, bool next_is_data) {
    for (std::uint64_t w : words)
        for (unsigned i = 0; i < 64; ++i) {
            const bool bit = (w >> i) & 1u;
            if (next_is_data)
                next_is_data = false;
            else if (bit)
                next_is_data = true;
        }
    return next_is_data;
}

// A place in the stream whose last ones_before raw words are all ones: u with
// u = q mod 2^(64 ones_before) starts with that many words of ones, and u 2^-64k lies that
// many words on.
struct crafted_start {
    limbs before;  // ones_before + 1 words back: one word that is not all ones comes first
    limbs at;      // where the segment starts
};

crafted_start after_ones(const segment_plan& plan, std::size_t ones_before) {
    const limbs& q = plan.lanes.q;
    limbs ones{};
    for (std::size_t k = 0; k < ones_before; ++k) ones[k] = q[k];
    limbs at = ones;
    for (std::size_t k = 0; k < ones_before; ++k) montgomery_step(at, q, plan.lanes.q_neg_inv);
    const limbs before = montgomery_multiply(ones, plan.word_back, q, plan.lanes.q_neg_inv);
    return {before, at};
}

class SegmentStart : public testing::TestWithParam<std::size_t> {};

TEST_P(SegmentStart, FollowsFromTheLastWordBeforeItThatIsNotAllOnes) {
    const std::size_t ones_before = GetParam();
    for (std::uint64_t first : {0u, 1u}) {
        const segment_plan plan = default_plan(first);
        const crafted_start start = after_ones(plan, ones_before);
        const std::vector<std::uint64_t> words =
            raw_words_bit_by_bit(start.before, plan.lanes.q, ones_before + 1);
        for (std::size_t k = 1; k <= ones_before; ++k) ASSERT_EQ(words[k], ~std::uint64_t{0});
        ASSERT_NE(words[0], ~std::uint64_t{0});
        // Whatever the state before the word that is not all ones.
        const bool expected = next_is_data_bit_by_bit(words, false);
        ASSERT_EQ(next_is_data_bit_by_bit(words, true), expected);
        EXPECT_EQ(segment_starts_with_data(plan, start.at, 1), expected ? 1u : 0u)
            << ones_before << " words of ones";
        // Segment 0 has no words before it: the plan says.
        EXPECT_EQ(segment_starts_with_data(plan, start.at, 0), first);
    }
}

INSTANTIATE_TEST_SUITE_P(WordsOfOnes, SegmentStart, testing::Values(0, 1, 2, 3));

// Bits as 0s and 1s, first bit first, from bytes whose first bit is the most significant.
std::vector<int> bits_of(const std::uint8_t* bytes, std::size_t count) {
    std::vector<int> bits;
    for (std::size_t i = 0; i < count; ++i) bits.push_back((bytes[i / 8] >> (7 - i % 8)) & 1);
    return bits;
}

class Stitch : public testing::TestWithParam<unsigned> {};

// Each shift of the bits before, with lengths that end anywhere within a byte and a word.
TEST_P(Stitch, PutsTheBitsBeforeInFront) {
    const unsigned before_bits = GetParam();
    std::mt19937_64 rng(before_bits);
    for (std::size_t data_bits : {0u, 1u, 7u, 8u, 57u, 63u, 64u, 65u, 127u, 1000u, 4103u}) {
        partial_byte before;
        before.bits = before_bits;
        before.value = static_cast<std::uint8_t>(rng() & ((1u << before_bits) - 1));
        std::vector<std::uint64_t> words(data_bits / 64 + 3, 0);
        auto* bytes = reinterpret_cast<std::uint8_t*>(words.data());
        for (std::size_t i = 0; i < data_bits; ++i)
            if (rng() & 1) bytes[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));

        std::vector<int> expected;
        for (unsigned i = before_bits; i-- > 0;) expected.push_back((before.value >> i) & 1);
        const std::vector<int> data = bits_of(bytes, data_bits);
        expected.insert(expected.end(), data.begin(), data.end());

        const std::size_t whole = stitch_segment(words.data(), data_bits, before);
        ASSERT_EQ(whole, expected.size() / 8) << data_bits;
        ASSERT_EQ(before.bits, expected.size() % 8) << data_bits;
        std::vector<int> got = bits_of(bytes, 8 * whole);
        for (unsigned i = before.bits; i-- > 0;) got.push_back((before.value >> i) & 1);
        EXPECT_EQ(got, expected) << data_bits << " bits after " << before_bits;
    }
}

INSTANTIATE_TEST_SUITE_P(Shifts, Stitch, testing::Range(0u, 8u));

}  // namespace
