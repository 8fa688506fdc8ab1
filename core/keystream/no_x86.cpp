/*
 * Answers the CPU queries of the x86 interface with false and ends the process from its working
 * functions, so that callers such as make_segment link without conditional compilation. A call
 * made despite those answers stops at abort instead of returning a count for blocks nobody filled.
 */
#include <cstdlib>

#include "core/keystream/x86.h"

// Other CPUs: the generator asks first, so nothing below is ever called.
namespace keystream_detail::x86 {

bool scalar_available() {
    return false;
}
bool lanes_available() {
    return false;
}
bool pext_is_fast() {
    return false;
}

std::size_t make_block_scalar(generator&, decimator&, std::uint64_t*, std::uint64_t*,
                              std::uint64_t*) {
    std::abort();
}
void start_lanes(lane_generator&, std::uint64_t*) {
    std::abort();
}
std::size_t next_lane_block(bool, lane_generator&, decimator&, std::uint64_t*, std::size_t&,
                            std::uint64_t*) {
    std::abort();
}
std::size_t last_lane_block(bool, decimator&, std::uint64_t*, std::size_t, std::uint64_t*) {
    std::abort();
}
void to_bytes(std::uint64_t*, std::size_t) {
    std::abort();
}
void xor_bytes(std::uint8_t*, const std::uint8_t*, std::size_t) {
    std::abort();
}

}  // namespace keystream_detail::x86
