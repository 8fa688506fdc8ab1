#pragma once

// A segment is a fixed run of raw words, made and decimated on its own, so that several
// threads can make consecutive segments at once (docs/keystream.md, "Segments"). Its start
// is u times a power of 2^-64, like a lane's; whether its first bit is a data bit follows
// from the last raw word before it that is not all ones. Only the place of its first data
// bit in the bytes depends on the segments before it: that is stitched afterwards, in order.

#include <cstddef>
#include <cstdint>

#include "core/keystream/generators.h"
#include "core/keystream_fast.h"

namespace keystream_detail {

constexpr std::size_t segment_blocks = 8;
constexpr std::size_t segment_words = segment_blocks * block_words;
// A raw word gives at most 32 data bits; then the word being built and one spare word of
// zeros, which the stitch shifts in.
constexpr std::size_t segment_out_words = segment_words / 2 + 2;

// What every segment of one keystream shares.
struct segment_plan {
    keystream_path path = keystream_path::portable;
    lane_generator lanes;             // its u unused: each segment brings its own
    limbs multiplier{};               // the word paths' multiply-with-carry multiplier a
    limbs segment_jump{};             // 2^(256 - 64 segment_words) mod q: on to the next segment
    limbs word_back{};                // 2^320 mod q: back by one raw word
    std::uint64_t first_is_data = 1;  // at raw word 0, where the segments start
};

segment_plan plan_segments(keystream_path path, const lane_generator& lanes,
                           const limbs& multiplier, std::uint64_t first_is_data);

// Whether the first raw bit of segment index, which starts at u, is a data bit.
std::uint64_t segment_starts_with_data(const segment_plan& plan, const limbs& u,
                                       std::uint64_t index);

// Room for the raw words of the blocks a segment is made in.
struct segment_scratch {
    alignas(64) std::uint64_t blocks[4 * block_words];
};

// The data bits of the segment that starts at u, as bytes from out: the first data bit is the
// most significant bit of the first byte. Returns the number of data bits; out holds
// segment_out_words words, zero past the last data bit.
std::size_t make_segment(const segment_plan& plan, const limbs& u, std::uint64_t first_is_data,
                         segment_scratch& scratch, std::uint64_t* out);

// Bits of a stitched stream that do not fill a byte yet: the count, and the bits themselves
// at the bottom of value, the first one highest.
struct partial_byte {
    std::uint8_t value = 0;
    unsigned bits = 0;
};

// Puts before's bits in front of a segment of data_bits bits made by make_segment, in
// place. Returns the number of whole bytes from out on; before becomes the bits left over.
std::size_t stitch_segment(std::uint64_t* out, std::size_t data_bits, partial_byte& before);

}  // namespace keystream_detail
