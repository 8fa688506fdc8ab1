/*
 * Multi-word integer arithmetic that passes carries and borrows between 64-bit limbs through
 * 128-bit intermediates. The signed 384-bit operations wrap modulo 2^384, while the modular ones
 * keep their results in range of an odd q. The Montgomery functions need q_neg_inv = -q^-1 mod
 * 2^64, which callers get by negating inverse_mod_2_64(q[0]). power_of_two builds its constants by
 * doubling, and inverse_power_constant takes one of them down to negative exponents with
 * montgomery_step.
 */
#include "core/keystream/wide_integer.h"

#include <algorithm>

namespace keystream_detail {

bool is_negative(const wide& x) {
    return (x[5] >> 63) != 0;
}

bool is_zero(const wide& x) {
    return std::all_of(x.begin(), x.end(), [](std::uint64_t l) { return l == 0; });
}

wide widen(const limbs& x) {
    return {x[0], x[1], x[2], x[3], 0, 0};
}

// The carry out of the top limb is dropped, which is what makes mixed signs work: -1 + 1 runs
// through six limbs of ones and leaves zero.
void add(wide& x, const wide& y) {
    unsigned carry = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const u128 s = u128{x[i]} + y[i] + carry;
        x[i] = static_cast<std::uint64_t>(s);
        carry = static_cast<unsigned>(s >> 64);
    }
}

void subtract(wide& x, const wide& y) {
    unsigned borrow = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const u128 d = u128{x[i]} - y[i] - borrow;
        x[i] = static_cast<std::uint64_t>(d);
        // A negative difference wraps in 128 bits and sets the whole high half, as in 0 - 1, so
        // its lowest bit is the borrow.
        borrow = static_cast<unsigned>(d >> 64) & 1u;
    }
}

void negate(wide& x) {
    wide zero{};
    subtract(zero, x);
    x = zero;
}

bool all_zero(const limbs& x) {
    return x == limbs{};
}

// x is overwritten even when it was the smaller, then holding x - y + 2^256; callers that may have
// to keep the old value subtract from a copy.
bool subtract_borrowed(limbs& x, const limbs& y) {
    unsigned borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 d = u128{x[i]} - y[i] - borrow;
        x[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<unsigned>(d >> 64) & 1u;
    }
    return borrow != 0;
}

limbs shifted_below_255(const limbs& x, unsigned shift) {
    limbs r{};
    const unsigned whole = shift / 64;
    const unsigned part = shift % 64;
    for (unsigned i = whole; i < 4; ++i) {
        r[i] = x[i - whole] << part;
        // Skipped for part = 0, where the shift by 64 would be undefined. For shift = 70, limb 2
        // is x[1] << 6 with the top 6 bits of x[0] below.
        if (part != 0 && i > whole) r[i] |= x[i - whole - 1] >> (64 - part);
    }
    r[3] &= ~(std::uint64_t{1} << 63);
    return r;
}

std::array<std::uint64_t, 5> times_word(const limbs& x, std::uint64_t k) {
    std::array<std::uint64_t, 5> r{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 s = u128{x[i]} * k + carry;
        r[i] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
    }
    r[4] = carry;
    return r;
}

std::uint64_t inverse_mod_2_64(std::uint64_t odd) {
    std::uint64_t x = odd;  // right to 3 bits; each Newton step doubles that
    // The correct bits go 3, 6, 12, 24, 48, 96, so the fifth round is the one that passes 64. An
    // even argument has no inverse.
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

// The returned a is also the next raw word of -u/q. The result (u + a q) / 2^64 is at most q when
// u is, because a is at most 2^64 - 1, so four limbs hold it.
std::uint64_t montgomery_step(limbs& u, const limbs& q, std::uint64_t q_neg_inv) {
    const std::uint64_t a = u[0] * q_neg_inv;
    u128 t = u128{a} * q[0] + u[0];  // low word is zero by the choice of a
    for (std::size_t i = 1; i < 4; ++i) {
        t = u128{a} * q[i] + u[i] + static_cast<std::uint64_t>(t >> 64);
        u[i - 1] = static_cast<std::uint64_t>(t);
    }
    u[3] = static_cast<std::uint64_t>(t >> 64);
    return a;
}

// A word of x times y, then a word of reduction, four times. Unrolled, since a block needs
// four of them.
limbs montgomery_multiply(const limbs& x, const limbs& y, const limbs& q, std::uint64_t q_neg_inv) {
    std::uint64_t t[6] = {};
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) {
        u128 s = 0;
#pragma GCC unroll 4
        for (std::size_t j = 0; j < 4; ++j) {
            s = u128{x[i]} * y[j] + t[j] + static_cast<std::uint64_t>(s >> 64);
            t[j] = static_cast<std::uint64_t>(s);
        }
        s = u128{t[4]} + static_cast<std::uint64_t>(s >> 64);
        t[4] = static_cast<std::uint64_t>(s);
        t[5] = static_cast<std::uint64_t>(s >> 64);

        const std::uint64_t m = t[0] * q_neg_inv;
        s = u128{m} * q[0] + t[0];  // low word is zero by the choice of m
#pragma GCC unroll 4
        for (std::size_t j = 1; j < 4; ++j) {
            s = u128{m} * q[j] + t[j] + static_cast<std::uint64_t>(s >> 64);
            t[j - 1] = static_cast<std::uint64_t>(s);
        }
        s = u128{t[4]} + static_cast<std::uint64_t>(s >> 64);
        t[3] = static_cast<std::uint64_t>(s);
        t[4] = t[5] + static_cast<std::uint64_t>(s >> 64);
    }
    // Below 2q, so one subtraction at most brings it below q.
    limbs r = {t[0], t[1], t[2], t[3]};
    limbs d = r;
    // A nonzero t[4] means the value is r + 2^256; subtracting q then borrows, and that borrow
    // cancels the 2^256, so d is right despite it.
    if (!subtract_borrowed(d, q) || t[4] != 0) r = d;
    return r;
}

limbs power_of_two(const limbs& q, unsigned exponent) {
    limbs r = {1, 0, 0, 0};
    for (unsigned i = 0; i < exponent; ++i) {
        const std::uint64_t top = r[3] >> 63;
        for (std::size_t k = 3; k > 0; --k) r[k] = (r[k] << 1) | (r[k - 1] >> 63);
        r[0] <<= 1;
        limbs d = r;
        // r stays below q, so its double needs one subtraction at most: for q = 5 it goes 1, 2, 4,
        // 3. top stands for the bit shifted out at 2^256.
        if (!subtract_borrowed(d, q) || top != 0) r = d;
    }
    return r;
}

limbs inverse_power_constant(const limbs& q, std::uint64_t q_neg_inv, std::size_t words) {
    limbs r = power_of_two(q, 256);
    // Each step takes a factor 2^64 off 2^256, and q being odd is what lets the exponent go below
    // zero.
    for (std::size_t i = 0; i < words; ++i) montgomery_step(r, q, q_neg_inv);
    return r;
}

std::array<std::uint64_t, 9> base_2_30(const std::array<std::uint64_t, 5>& v) {
    std::array<std::uint64_t, 9> d{};
    for (unsigned i = 0; i < 9; ++i) {
        const unsigned bit = 30 * i;
        const unsigned limb = bit / 64, shift = bit % 64;
        std::uint64_t x = v[limb] >> shift;
        if (shift != 0 && limb + 1 < 5) x |= v[limb + 1] << (64 - shift);
        // Digit 2 starts at bit 60, so it joins 4 bits of limb 0 to 26 of limb 1. Digit 8 is left
        // unmasked and takes bits 240 to 303, so v must be below 2^304 for nothing to be lost.
        d[i] = i < 8 ? x & ((std::uint64_t{1} << 30) - 1) : x;
    }
    return d;
}

}  // namespace keystream_detail
