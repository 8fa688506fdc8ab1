/*
 * Instantiates the shared block loop with the portable step, as an ordinary function for callers.
 */
#include "core/keystream/scalar_step.h"

namespace keystream_detail {

std::size_t make_block_plain(generator& gen, decimator& d, std::uint64_t* raw, std::uint64_t* masks,
                             std::uint64_t* out) {
    return make_block(gen, d, raw, masks, out, step_plain);
}

}  // namespace keystream_detail
