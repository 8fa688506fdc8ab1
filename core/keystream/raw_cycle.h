#pragma once

// Raw bits that repeat after a short while, found exactly by stepping -u/q one bit at a time
// (docs/keystream.md, "Short cycles"). Their decimated bits repeat too: such a keystream is
// either constant or made once and then copied.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/keystream/wide_integer.h"

namespace keystream_detail {

// Raw periods up to this many bits are found; longer ones are taken as long.
constexpr std::size_t short_cycle_limit = std::size_t{1} << 16;

// One period of the raw bits of -u/q (0 <= u <= q, q odd), each 0 or 1, when it is at most
// limit bits long; otherwise empty. All ones (u = q) comes as two bits, so that each repeat
// leaves the decimation where it found it.
std::vector<std::uint8_t> short_raw_cycle(const limbs& u, const limbs& q, std::size_t limit);

// The data bits that one repeat of cycle gives, once a first repeat has settled the
// decimation; next_is_data is the decimation's state before that first repeat.
std::vector<std::uint8_t> settled_data_bits(const std::vector<std::uint8_t>& cycle,
                                            bool next_is_data);

// Whether bits repeated for ever make the same byte over and over: exactly when every bit
// equals the one eight bits on.
bool bytes_repeat_one_value(const std::vector<std::uint8_t>& data_bits);

// After how many bytes the bytes of data_bits repeated for ever repeat, at the least: the
// smallest d dividing lcm(n, 8) / 8 with every bit equal to the one 8 d bits on.
std::size_t byte_period(const std::vector<std::uint8_t>& data_bits);

}  // namespace keystream_detail
