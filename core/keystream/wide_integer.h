#pragma once

// Unsigned 256-bit integers in four 64-bit limbs, least significant first, and the few
// operations the generator's preparation needs: Montgomery reduction modulo an odd q and
// changes of base (docs/keystream.md, "Arithmetic").

#include <array>
#include <cstddef>
#include <cstdint>

namespace keystream_detail {

using limbs = std::array<std::uint64_t, 4>;
using u128 = unsigned __int128;

// A signed 384-bit integer in two's complement: wide enough for p straight from a state
// (|p| < 2^287) and for p - A q on the way into range.
using wide = std::array<std::uint64_t, 6>;

bool is_negative(const wide& x);
bool is_zero(const wide& x);
wide widen(const limbs& x);
void add(wide& x, const wide& y);
void subtract(wide& x, const wide& y);
void negate(wide& x);

bool all_zero(const limbs& x);
// x - y, and whether it borrowed.
bool subtract_borrowed(limbs& x, const limbs& y);
// (x << shift) mod 2^255, for shift < 255.
limbs shifted_below_255(const limbs& x, unsigned shift);
std::array<std::uint64_t, 5> times_word(const limbs& x, std::uint64_t k);

std::uint64_t inverse_mod_2_64(std::uint64_t odd);
// One word of Montgomery reduction on 0 <= u <= q: u becomes u 2^-64 mod q (0 and q stay).
std::uint64_t montgomery_step(limbs& u, const limbs& q, std::uint64_t q_neg_inv);
// x y 2^-256 mod q for x, y < q.
limbs montgomery_multiply(const limbs& x, const limbs& y, const limbs& q, std::uint64_t q_neg_inv);
// 2^exponent mod q, for q > 1.
limbs power_of_two(const limbs& q, unsigned exponent);
// 2^(256 - 64 words) mod q, for q > 1.
limbs inverse_power_constant(const limbs& q, std::uint64_t q_neg_inv, std::size_t words);

// v in base 2^30, digits 0..7 exact and the rest of v in digit 8.
std::array<std::uint64_t, 9> base_2_30(const std::array<std::uint64_t, 5>& v);

}  // namespace keystream_detail
