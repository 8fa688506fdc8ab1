/*
 * Makes stretches of keystream independently of each other and then joins them bit by bit.
 * plan_segments works out the shared constants once; segment_starts_with_data finds a segment's
 * decimation state from its u, make_segment fills the output from that state, and stitch_segment
 * shifts the output behind the bits left over before it. Making a segment only reads the plan, so
 * each needs just its own scratch and output, whereas stitching must follow stream order because
 * before passes from call to call.
 */
#include "core/keystream/segments.h"

#include <bit>
#include <cstring>

#include "core/keystream/decimation.h"
#include "core/keystream/scalar_step.h"
#include "core/keystream/x86.h"

namespace keystream_detail {

namespace {

bool vector_path(keystream_path path) {
    return path == keystream_path::avx2 || path == keystream_path::bmi2;
}

// The first raw word of -u/q: -u q^-1 mod 2^64.
std::uint64_t first_raw_word(const limbs& u, std::uint64_t q_neg_inv) {
    return u[0] * q_neg_inv;
}

std::size_t make_words(const segment_plan& plan, const limbs& u, decimator& d,
                       segment_scratch& scratch, std::uint64_t* out) {
    generator g;
    // With k = q_neg_inv and q k = a 2^64 - 1, x = u k starts the raw bits of -u/q, as in prepare.
    // Each block writes right after the whole words so far, while d carries the unfinished word
    // over.
    g.x = times_word(u, plan.lanes.q_neg_inv);
    g.a = plan.multiplier;
    std::uint64_t* raw = scratch.blocks;
    std::uint64_t* masks = scratch.blocks + block_words;
    std::size_t whole = 0;
    for (std::size_t b = 0; b < segment_blocks; ++b)
        whole += plan.path == keystream_path::x86_scalar
                     ? x86::make_block_scalar(g, d, raw, masks, out + whole)
                     : make_block_plain(g, d, raw, masks, out + whole);
    return whole;
}

std::size_t make_lanes(const segment_plan& plan, const limbs& u, decimator& d,
                       segment_scratch& scratch, std::uint64_t* out) {
    const bool pext = plan.path == keystream_path::bmi2;
    // A copy, since the calls below take the lanes as mutable and the plan is shared. made_block
    // passes from call to call, so their order is fixed.
    lane_generator g = plan.lanes;
    g.u = u;
    std::size_t made_block = 0;
    x86::start_lanes(g, scratch.blocks);
    std::size_t whole = 0;
    for (std::size_t b = 1; b < segment_blocks; ++b)
        whole += x86::next_lane_block(pext, g, d, scratch.blocks, made_block, out + whole);
    return whole + x86::last_lane_block(pext, d, scratch.blocks, made_block, out + whole);
}

std::uint64_t load_big_endian(const std::uint64_t* word) {
    std::uint64_t v;
    std::memcpy(&v, word, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

void store_big_endian(std::uint64_t* word, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(word, &v, sizeof v);
}

}  // namespace

segment_plan plan_segments(keystream_path path, const lane_generator& lanes,
                           const limbs& multiplier, std::uint64_t first_is_data) {
    segment_plan plan;
    plan.path = path;
    plan.lanes = lanes;
    plan.multiplier = multiplier;
    plan.first_is_data = first_is_data;
    // lane_jumps[3] moves on by one block; a segment is segment_blocks of them.
    plan.segment_jump = lanes.lane_jumps[3];
    // A Montgomery product drops a factor 2^256, so the word counts in the exponents add up: seven
    // products take the jump from 3840 raw words to 30720.
    for (std::size_t b = 1; b < segment_blocks; ++b)
        plan.segment_jump =
            montgomery_multiply(plan.segment_jump, lanes.lane_jumps[3], lanes.q, lanes.q_neg_inv);
    plan.word_back = power_of_two(lanes.q, 256 + 64);
    return plan;
}

// An all-ones word passes the state through, and any other word decides it alone, so the
// words before the segment are looked at from the last one back until one is not all ones.
std::uint64_t segment_starts_with_data(const segment_plan& plan, const limbs& u,
                                       std::uint64_t index) {
    const lane_generator& g = plan.lanes;
    limbs at = u;
    for (std::uint64_t words_before = index * segment_words; words_before > 0; --words_before) {
        // Times 2^320 and reduced by 2^256 leaves u 2^64 mod q, the state one raw word earlier.
        at = montgomery_multiply(at, plan.word_back, g.q, g.q_neg_inv);
        const std::uint64_t w = first_raw_word(at, g.q_neg_inv);
        if (w != ~std::uint64_t{0}) return next_is_data(w, 0);
    }
    return plan.first_is_data;
}

std::size_t make_segment(const segment_plan& plan, const limbs& u, std::uint64_t first_is_data,
                         segment_scratch& scratch, std::uint64_t* out) {
    decimator d;
    d.next_is_data = first_is_data;
    const std::size_t whole = vector_path(plan.path) ? make_lanes(plan, u, d, scratch, out)
                                                     : make_words(plan, u, d, scratch, out);
    // whole is at most segment_words / 2 = 15360, so both writes stay within segment_out_words.
    out[whole] = d.acc;
    out[whole + 1] = 0;
    const std::size_t words = whole + (d.acc_bits != 0 ? 1 : 0);
    if (vector_path(plan.path))
        x86::to_bytes(out, words);
    else
        to_bytes(out, words);
    return 64 * whole + d.acc_bits;
}

std::size_t stitch_segment(std::uint64_t* out, std::size_t data_bits, partial_byte& before) {
    const unsigned shift = before.bits;
    const std::size_t total = shift + data_bits;
    if (shift != 0) {
        // The bytes read as one big-endian number move down by shift bits, and before's bits
        // come in at the top.
        std::uint64_t previous = before.value;
        // Rounding total up takes in the spare word when bits spill over: 3 bits before 126 make
        // 129, so the third word receives the last one. shift is 1 to 7 here; at 0, the shift by
        // 64 - shift would be undefined.
        for (std::size_t i = 0, n = (total + 63) / 64; i < n; ++i) {
            const std::uint64_t in = load_big_endian(out + i);
            store_big_endian(out + i, (in >> shift) | (previous << (64 - shift)));
            previous = in;
        }
    }
    const std::size_t whole = total / 8;
    before.bits = static_cast<unsigned>(total % 8);
    // The leftover bits are the top ones of the first byte not counted: with 3 left, 10100000
    // gives the value 101.
    before.value =
        before.bits == 0
            ? 0
            : static_cast<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(out)[whole] >>
                                        (8 - before.bits));
    return whole;
}

}  // namespace keystream_detail
