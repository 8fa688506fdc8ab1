#include "core/keystream/preparation.h"

namespace keystream_detail {

prepared_state prepare(const keystream_state& from) {
    prepared_state result;
    keystream_state state = from;
    // A negative carry never comes from seeding, and the reference divides it towards zero,
    // which is no shift register with carry; it reaches zero within a few dozen clocks.
    while (state.carry < 0) result.leading_bits.push_back(keystream_bit(state));

    // Tap position t weighs 2^(255 - t) in Q = q + 1.
    limbs taps{}, reg{};
    for (std::size_t i = 0; i < 4; ++i) {
        taps[i] = state.tap_mask[2 * i] | (std::uint64_t{state.tap_mask[2 * i + 1]} << 32);
        reg[i] = state.register_bits[2 * i] | (std::uint64_t{state.register_bits[2 * i + 1]} << 32);
    }
    limbs big_q{};
    for (unsigned t = 0; t < 255; ++t)
        if ((taps[t / 64] >> (t % 64)) & 1u) {
            const unsigned b = 255 - t;
            big_q[b / 64] |= std::uint64_t{1} << (b % 64);
        }
    reg[3] &= ~(std::uint64_t{1} << 63);

    // p = sum over register ones j of ((Q << j) mod 2^255) - register - carry 2^255.
    wide p{};
    for (unsigned j = 0; j < 255; ++j)
        if ((reg[j / 64] >> (j % 64)) & 1u) add(p, widen(shifted_below_255(big_q, j)));
    subtract(p, widen(reg));
    const auto m = static_cast<std::uint64_t>(state.carry);
    subtract(p, wide{0, 0, 0, (m & 1u) << 63, m >> 1, 0});

    limbs q = big_q;
    if (all_zero(big_q)) {
        // No taps: q = -1, and p/q = (-p)/1.
        negate(p);
        q = {1, 0, 0, 0};
    } else {
        subtract_borrowed(q, limbs{1, 0, 0, 0});
    }
    const std::uint64_t q_inv = inverse_mod_2_64(q[0]);

    // Step the general p until -q <= p <= 0; each step is exact whatever p is.
    const wide wq = widen(q);
    for (;;) {
        wide sum = p;
        add(sum, wq);
        if ((is_negative(p) || is_zero(p)) && !is_negative(sum)) break;
        const std::uint64_t a = p[0] * q_inv;
        const std::array<std::uint64_t, 5> aq = times_word(q, a);
        subtract(p, wide{aq[0], aq[1], aq[2], aq[3], aq[4], 0});
        const std::uint64_t sign = is_negative(p) ? ~std::uint64_t{0} : 0;
        for (std::size_t k = 0; k + 1 < p.size(); ++k) p[k] = p[k + 1];
        p[5] = sign;
        result.leading_words.push_back(a);
    }
    negate(p);
    const limbs u = {p[0], p[1], p[2], p[3]};
    result.degenerate = all_zero(u);

    // -u/q = -(u k)/(q k) with k = -q^-1 mod 2^64, and q k = a 2^64 - 1.
    const std::uint64_t k = 0 - q_inv;
    const std::array<std::uint64_t, 5> qk = times_word(q, k);
    result.words.x = times_word(u, k);
    result.words.a = {qk[1], qk[2], qk[3], qk[4]};
    // qk + 1 carries out of its low word, which is all ones.
    for (std::size_t i = 0; i < 4 && ++result.words.a[i] == 0; ++i) {
    }

    lane_generator& lanes = result.lanes;
    lanes.q = q;
    lanes.q_neg_inv = k;
    lanes.u = u;
    lanes.fixed = result.degenerate || u == q;
    if (!lanes.fixed) {
        std::array<limbs, 4>& jumps = lanes.lane_jumps;
        jumps[0] = inverse_power_constant(q, k, lane_words);
        for (std::size_t c = 1; c < jumps.size(); ++c)
            jumps[c] = montgomery_multiply(jumps[c - 1], jumps[0], q, k);
    }
    lanes.k30 = k & ((std::uint64_t{1} << 30) - 1);
    std::array<std::uint64_t, 5> a30 = times_word(q, lanes.k30);
    for (std::size_t i = 0; i < 5 && ++a30[i] == 0; ++i) {
    }
    std::array<std::uint64_t, 5> shifted{};
    for (std::size_t i = 0; i < 5; ++i)
        shifted[i] = (a30[i] >> 30) | (i + 1 < 5 ? a30[i + 1] << 34 : 0);
    lanes.a30 = base_2_30(shifted);
    return result;
}

}  // namespace keystream_detail
