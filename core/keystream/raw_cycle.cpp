#include "core/keystream/raw_cycle.h"

#include <array>
#include <numeric>

namespace keystream_detail {

namespace {

// The next raw bit of -u/q is u mod 2; then u becomes (u + bit q) / 2, still in 0..q.
unsigned step_bit(limbs& u, const limbs& q) {
    const unsigned bit = static_cast<unsigned>(u[0] & 1u);
    const std::uint64_t mask = 0 - std::uint64_t{bit};
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        carry += u128{u[i]} + (q[i] & mask);
        u[i] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    // u + q may reach 2^256: its carry comes back in at the top.
    for (std::size_t i = 0; i < 3; ++i) u[i] = (u[i] >> 1) | (u[i + 1] << 63);
    u[3] = (u[3] >> 1) | (static_cast<std::uint64_t>(carry) << 63);
    return bit;
}

}  // namespace

std::vector<std::uint8_t> short_raw_cycle(const limbs& u, const limbs& q, std::size_t limit) {
    if (u == q) return {1, 1};
    // The period is found a word at a time, baby steps and giant steps: with the states after
    // j = 0..63 bits at hand, the word steps reach one of them first after 64 k bits with
    // 64 k - j = the period. One word step is 64 bit steps at once, as Montgomery reduction.
    std::array<limbs, 64> after_bits;
    limbs at = u;
    for (limbs& state : after_bits) {
        state = at;
        step_bit(at, q);
    }
    const std::uint64_t q_neg_inv = 0 - inverse_mod_2_64(q[0]);
    std::size_t period = 0;
    at = u;
    for (std::size_t k = 1; period == 0 && 64 * k <= limit + 63; ++k) {
        montgomery_step(at, q, q_neg_inv);
        for (std::size_t j = 0; j < 64; ++j)
            if (after_bits[j][0] == at[0] && after_bits[j] == at) {
                period = 64 * k - j;
                break;
            }
    }
    if (period == 0 || period > limit) return {};
    std::vector<std::uint8_t> bits(period);
    at = u;
    for (std::uint8_t& bit : bits) bit = static_cast<std::uint8_t>(step_bit(at, q));
    return bits;
}

std::vector<std::uint8_t> settled_data_bits(const std::vector<std::uint8_t>& cycle,
                                            bool next_is_data) {
    std::vector<std::uint8_t> data;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (std::uint8_t bit : cycle) {
            if (next_is_data) {
                if (repeat == 1) data.push_back(bit);
                next_is_data = false;
            } else if (bit) {
                next_is_data = true;
            }
        }
    return data;
}

bool bytes_repeat_one_value(const std::vector<std::uint8_t>& data_bits) {
    const std::size_t n = data_bits.size();
    for (std::size_t i = 0; i < n; ++i)
        if (data_bits[i] != data_bits[(i + 8) % n]) return false;
    return true;
}

std::size_t byte_period(const std::vector<std::uint8_t>& data_bits) {
    const std::size_t n = data_bits.size();
    const std::size_t bytes = std::lcm(n, std::size_t{8}) / 8;
    // The bytes' period in bits is a multiple of 8 and of the bits' own period, so it divides
    // 8 * bytes, and a shift by 8 d matches all of it once it matches one turn of the bits.
    for (std::size_t d = 1; d <= bytes; ++d) {
        if (bytes % d != 0) continue;
        bool repeats = true;
        for (std::size_t i = 0; repeats && i < n; ++i)
            repeats = data_bits[i] == data_bits[(i + 8 * d) % n];
        if (repeats) return d;
    }
    return bytes;
}

}  // namespace keystream_detail
