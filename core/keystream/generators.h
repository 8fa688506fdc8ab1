#pragma once

// The generators' states and the sizes of the blocks they fill (docs/keystream.md).

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/keystream/wide_integer.h"

namespace keystream_detail {

// The vector path runs four generators side by side, each on its own quarter of a block.
constexpr std::size_t lane_count = 4;
constexpr std::size_t lane_words = 960;  // 61440 raw bits: 2048 steps of 30 bits
// Raw words per refill; even, since the decimation takes them in pairs.
constexpr std::size_t block_words = lane_count * lane_words;
// A raw word gives at most 32 data bits, so a block gives at most block_words / 2 whole
// output words; the decimation's unconditional store may touch one more.
constexpr std::size_t ready_capacity = block_words / 2 + 1;

// Raw bits as the multiply-with-carry generator of base 2^64 and multiplier a: each raw word
// is the low word of x, and x becomes (x >> 64) + (x mod 2^64) a.
struct generator {
    std::array<std::uint64_t, 5> x{};
    limbs a{};
};

// The same raw bits as -u/q with 0 <= u <= q, for the vector path: its lanes start a quarter
// block apart (u times a power of 2^-64 mod q) and step in base 2^30 with a multiplier of
// their own.
struct lane_generator {
    limbs q{};
    std::uint64_t q_neg_inv = 0;  // -q^-1 mod 2^64
    // 2^(256 - 64 c lane_words) mod q for c = 1..4: the leads of lanes 1..3 and of the next
    // block
    std::array<limbs, 4> lane_jumps{};
    limbs u{};
    bool fixed = false;                  // u is 0 or q: all zeros or all ones
    std::uint64_t k30 = 0;               // -q^-1 mod 2^30
    std::array<std::uint64_t, 9> a30{};  // (k30 q + 1) / 2^30 in base 2^30
};

// Whether the next raw bit is a data bit, and the data bits not yet making a whole output
// word, in time order from bit 0.
struct decimator {
    std::uint64_t next_is_data = 1;
    std::uint64_t acc = 0;
    unsigned acc_bits = 0;
};

}  // namespace keystream_detail
