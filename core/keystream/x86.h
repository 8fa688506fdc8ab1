#pragma once

// What the x86-64 paths offer the generator; x86_*.cpp hold them, and no_x86.cpp stands in
// on other CPUs, where none of them is available.

#include <cstddef>
#include <cstdint>

#include "core/keystream/generators.h"

namespace keystream_detail::x86 {

// The multiply-with-carry step in assembly: on every x86-64 CPU.
bool scalar_available();
// Four lanes in the vector unit: AVX2, BMI2 and POPCNT.
bool lanes_available();
// PEXT is microcoded and slow on AMD before family 19h (Zen 3).
bool pext_is_fast();

std::size_t make_block_scalar(generator& gen, decimator& d, std::uint64_t* raw,
                              std::uint64_t* masks, std::uint64_t* out);

// blocks holds two blocks, each of raw words followed by their data positions. start_lanes
// makes the first; each next_lane_block decimates the one made last into out while it makes
// the next, and returns the number of whole output words.
void start_lanes(lane_generator& g, std::uint64_t* blocks);
std::size_t next_lane_block(bool pext, lane_generator& g, decimator& d, std::uint64_t* blocks,
                            std::size_t& made_block, std::uint64_t* out);
// Decimates the block made last, making none: the end of a run of blocks.
std::size_t last_lane_block(bool pext, decimator& d, std::uint64_t* blocks, std::size_t made_block,
                            std::uint64_t* out);

void to_bytes(std::uint64_t* words, std::size_t n);
void xor_bytes(std::uint8_t* out, const std::uint8_t* from, std::size_t n);

}  // namespace keystream_detail::x86
