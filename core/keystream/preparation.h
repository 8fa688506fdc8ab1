#pragma once

// From a register state to p/q and the generators that give its raw bits
// (docs/keystream.md, "The register as a 2-adic number").

#include <cstdint>
#include <vector>

#include "core/keystream.h"
#include "core/keystream/generators.h"

namespace keystream_detail {

// The raw bits of a state: a few leading bits taken before the generators are in range, then
// the generators' own.
struct prepared_state {
    std::vector<unsigned> leading_bits;        // clocked bit-serially while the carry is negative
    std::vector<std::uint64_t> leading_words;  // steps of the general p towards range
    generator words;
    lane_generator lanes;
    bool degenerate = false;  // u = 0: zeros only
};

prepared_state prepare(const keystream_state& from);

}  // namespace keystream_detail
