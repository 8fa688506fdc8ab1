#include "core/keystream_fast.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define HALVIK_KEYSTREAM_X86 1
#endif

namespace {

using limbs = keystream_fast::limbs;
using u128 = unsigned __int128;

// A signed 384-bit integer in two's complement, least significant limb first: wide enough for
// p straight from a state (|p| < 2^287) and for p - A q on the way into range.
using wide = std::array<std::uint64_t, 6>;

bool is_negative(const wide& x) {
    return (x[5] >> 63) != 0;
}

bool is_zero(const wide& x) {
    return std::all_of(x.begin(), x.end(), [](std::uint64_t l) { return l == 0; });
}

wide widen(const limbs& x) {
    return {x[0], x[1], x[2], x[3], 0, 0};
}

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
        borrow = static_cast<unsigned>(d >> 64) & 1u;
    }
}

void negate(wide& x) {
    wide zero{};
    subtract(zero, x);
    x = zero;
}

// (x << shift) mod 2^255, for shift < 255.
limbs shifted_below_255(const limbs& x, unsigned shift) {
    limbs r{};
    const unsigned whole = shift / 64;
    const unsigned part = shift % 64;
    for (unsigned i = whole; i < 4; ++i) {
        r[i] = x[i - whole] << part;
        if (part != 0 && i > whole) r[i] |= x[i - whole - 1] >> (64 - part);
    }
    r[3] &= ~(std::uint64_t{1} << 63);
    return r;
}

limbs limbs_of(const keystream_words& w) {
    limbs r{};
    for (std::size_t i = 0; i < 4; ++i) r[i] = w[2 * i] | (std::uint64_t{w[2 * i + 1]} << 32);
    return r;
}

bool all_zero(const limbs& x) {
    return x == limbs{};
}

// x - y on four limbs, and whether it borrowed.
bool subtract_borrowed(limbs& x, const limbs& y) {
    unsigned borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 d = u128{x[i]} - y[i] - borrow;
        x[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<unsigned>(d >> 64) & 1u;
    }
    return borrow != 0;
}

std::uint64_t inverse_mod_2_64(std::uint64_t odd) {
    std::uint64_t x = odd;  // right to 3 bits; each Newton step doubles that
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

// One word of Montgomery reduction on 0 <= u <= q: u becomes u 2^-64 mod q (0 and q stay).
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

// x y 2^-256 mod q for x, y < q: a word of x times y, then a word of reduction, four times.
// Unrolled, since a block needs four of them.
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
    if (!subtract_borrowed(d, q) || t[4] != 0) r = d;
    return r;
}

// 2^(256 - 64 words) mod q, for q > 1.
limbs inverse_power_constant(const limbs& q, std::uint64_t q_neg_inv, std::size_t words) {
    limbs r = {1, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        const std::uint64_t top = r[3] >> 63;
        for (std::size_t k = 3; k > 0; --k) r[k] = (r[k] << 1) | (r[k - 1] >> 63);
        r[0] <<= 1;
        limbs d = r;
        if (!subtract_borrowed(d, q) || top != 0) r = d;
    }
    for (std::size_t i = 0; i < words; ++i) montgomery_step(r, q, q_neg_inv);
    return r;
}

// v in base 2^30, digits 0..7 exact and the rest of v in digit 8.
std::array<std::uint64_t, 9> base_2_30(const std::array<std::uint64_t, 5>& v) {
    std::array<std::uint64_t, 9> d{};
    for (unsigned i = 0; i < 9; ++i) {
        const unsigned bit = 30 * i;
        const unsigned limb = bit / 64, shift = bit % 64;
        std::uint64_t x = v[limb] >> shift;
        if (shift != 0 && limb + 1 < 5) x |= v[limb + 1] << (64 - shift);
        d[i] = i < 8 ? x & ((std::uint64_t{1} << 30) - 1) : x;
    }
    return d;
}

// The raw bits of a state: a few leading bits taken before the generator is in range, then
// the generator.
struct prepared_state {
    std::vector<unsigned> leading_bits;        // clocked bit-serially while the carry is negative
    std::vector<std::uint64_t> leading_words;  // steps of the general p towards range
    keystream_fast::generator generator;
    keystream_fast::lane_generator lanes;
    bool degenerate = false;
};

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

prepared_state prepare(const keystream_state& from) {
    prepared_state result;
    keystream_state state = from;
    // A negative carry never comes from seeding, and the reference divides it towards zero,
    // which is no shift register with carry; it reaches zero within a few dozen clocks.
    while (state.carry < 0) result.leading_bits.push_back(keystream_bit(state));

    // Tap position t weighs 2^(255 - t) in Q = q + 1.
    const limbs taps = limbs_of(state.tap_mask);
    limbs big_q{};
    for (unsigned t = 0; t < 255; ++t)
        if ((taps[t / 64] >> (t % 64)) & 1u) {
            const unsigned b = 255 - t;
            big_q[b / 64] |= std::uint64_t{1} << (b % 64);
        }
    limbs reg = limbs_of(state.register_bits);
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
    result.generator.x = times_word(u, k);
    result.generator.a = {qk[1], qk[2], qk[3], qk[4]};
    // qk + 1 carries out of its low word, which is all ones.
    for (std::size_t i = 0; i < 4 && ++result.generator.a[i] == 0; ++i) {
    }

    keystream_fast::lane_generator& lanes = result.lanes;
    lanes.q = q;
    lanes.q_neg_inv = k;
    lanes.u = u;
    lanes.fixed = result.degenerate || u == q;
    if (!lanes.fixed) {
        std::array<limbs, 4>& jumps = lanes.lane_jumps;
        jumps[0] = inverse_power_constant(q, k, keystream_fast::lane_words);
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

// ---- Raw words.

struct generator_regs {
    std::uint64_t x0, x1, x2, x3, x4;
};

#ifdef HALVIK_KEYSTREAM_X86

// x := (x >> 64) + x0 a: first P = x0 a, then (x >> 64) + P. MUL sets the flags, so P's
// carries go into the high words as they come.
[[gnu::always_inline]] inline std::uint64_t step_mul(generator_regs& g, const std::uint64_t* a) {
    const std::uint64_t w = g.x0;
    std::uint64_t lo, hi, p0, p1, p2, h;
    asm("movq %[w], %%rax\n\t"
        "mulq 0(%[a])\n\t"
        "movq %%rax, %[p0]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 8(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[p1]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 16(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[p2]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 24(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq %[p0], %[x1]\n\t"
        "adcq %[p1], %[x2]\n\t"
        "adcq %[p2], %[x3]\n\t"
        "adcq %%rax, %[x4]\n\t"
        "adcq $0, %%rdx\n\t"
        : [x1] "+&r"(g.x1), [x2] "+&r"(g.x2), [x3] "+&r"(g.x3), [x4] "+&r"(g.x4), "=&a"(lo),
          "=&d"(hi), [p0] "=&r"(p0), [p1] "=&r"(p1), [p2] "=&r"(p2), [h] "=&r"(h)
        : [w] "r"(w), [a] "r"(a), "m"(*reinterpret_cast<const std::uint64_t(*)[4]>(a))
        : "cc");
    g = {g.x1, g.x2, g.x3, g.x4, hi};
    return w;
}

#else

[[gnu::always_inline]] inline std::uint64_t step_plain(generator_regs& g, const std::uint64_t* a) {
    const std::uint64_t w = g.x0;
    u128 t = u128{w} * a[0] + g.x1;
    const std::uint64_t y0 = static_cast<std::uint64_t>(t);
    t = u128{w} * a[1] + g.x2 + static_cast<std::uint64_t>(t >> 64);
    const std::uint64_t y1 = static_cast<std::uint64_t>(t);
    t = u128{w} * a[2] + g.x3 + static_cast<std::uint64_t>(t >> 64);
    const std::uint64_t y2 = static_cast<std::uint64_t>(t);
    t = u128{w} * a[3] + g.x4 + static_cast<std::uint64_t>(t >> 64);
    g = {y0, y1, y2, static_cast<std::uint64_t>(t), static_cast<std::uint64_t>(t >> 64)};
    return w;
}

#endif

// ---- Decimation, 64 raw bits at a time.

constexpr std::uint64_t odd_bits = 0xAAAAAAAAAAAAAAAAull;

// Where the ones come in runs and the first one of each run ends a skip: marks the skip-ending
// ones and the bit after each, as escape-character scanners do.
[[gnu::always_inline]] inline std::uint64_t ends_and_following(std::uint64_t ones) {
    return (((ones << 1) | odd_bits) - ones) ^ odd_bits;
}

// Positions of the data bits in a raw word, given whether its first bit is a data bit.
[[gnu::always_inline]] inline std::uint64_t data_positions(std::uint64_t w, std::uint64_t first) {
    return ends_and_following(w & ~first) ^ (w | first);
}

// Whether the bit after w is a data bit. A one after a zero always ends a skip, so only an
// all-ones word passes the state through; otherwise the length of the top run of ones says.
[[gnu::always_inline]] inline std::uint64_t next_is_data(std::uint64_t w, std::uint64_t first) {
    const std::uint64_t fresh = (ends_and_following(w) & w) >> 63;
    return w == ~std::uint64_t{0} ? first : fresh;
}

struct extracted {
    std::uint64_t bits;
    unsigned count;
};

// Data bits of 16 raw bits, by whether the first is a data bit: the bits in the low byte, their
// count above. 256 KiB, made on first use.
const std::uint16_t* half_word_table() {
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(2 << 16);
        for (unsigned start = 0; start < 2; ++start)
            for (unsigned half = 0; half < (1u << 16); ++half) {
                bool data = start != 0;
                unsigned bits = 0, count = 0;
                for (unsigned i = 0; i < 16; ++i) {
                    const unsigned b = (half >> i) & 1u;
                    if (data) {
                        bits |= b << count++;
                        data = false;
                    } else if (b) {
                        data = true;
                    }
                }
                t[(start << 16) | half] = static_cast<std::uint16_t>(bits | (count << 8));
            }
        return t;
    }();
    return table.data();
}

[[gnu::always_inline]] inline extracted extract_table(const std::uint16_t* table, std::uint64_t w,
                                                      std::uint64_t data) {
    std::uint64_t bits = 0;
    unsigned count = 0;
    for (unsigned k = 0; k < 64; k += 16) {
        const std::uint16_t e = table[(((data >> k) & 1u) << 16) | ((w >> k) & 0xFFFFu)];
        bits |= std::uint64_t{e & 0xFFu} << count;
        count += e >> 8;
    }
    return {bits, count};
}

#ifdef HALVIK_KEYSTREAM_X86
[[gnu::target("bmi2,popcnt"), gnu::always_inline]] inline extracted extract_pext(
    std::uint64_t w, std::uint64_t data) {
    return {_pext_u64(w, data), static_cast<unsigned>(__builtin_popcountll(data))};
}
#endif

// The decimation state in registers while a block is made.
struct bit_writer {
    std::uint64_t next_is_data = 0;
    std::uint64_t acc = 0;
    std::uint64_t acc_bits = 0;
    std::uint64_t* begin = nullptr;
    std::uint64_t at = 0;  // the index of the word being built

    bit_writer() = default;

    bit_writer(const keystream_fast::decimator& d, std::uint64_t* to)
        : next_is_data(d.next_is_data), acc(d.acc), acc_bits(d.acc_bits), begin(to) {}

    void save(keystream_fast::decimator& d) const {
        d.next_is_data = next_is_data;
        d.acc = acc;
        d.acc_bits = static_cast<unsigned>(acc_bits);
    }

    std::size_t whole_words() const { return static_cast<std::size_t>(at); }

    // Appends count bits (count <= 64) and stores the word being built, moving on when that
    // word is whole. No branch: whether a word is whole is as good as random.
    [[gnu::always_inline]] void append(std::uint64_t bits, unsigned count) {
        acc |= bits << acc_bits;
        begin[at] = acc;
        const unsigned total = static_cast<unsigned>(acc_bits) + count;
        const std::uint64_t whole = total >> 6;
        at += whole;
        // The bits that did not fit; none when the word is not whole yet.
        const std::uint64_t rest = (bits >> 1) >> (63 - acc_bits);
        acc = (acc & (whole - 1)) | rest;
        acc_bits = total & 63u;
    }
};

using lanes = std::uint64_t __attribute__((vector_size(32)));

// The data positions of raw[0..n), n a multiple of 4, four words at a time: the state at the
// start of a word follows from the word before alone unless that one is all ones, so each
// word is done on its own. Returns false, leaving masks unfinished, when some word is all
// ones.
[[gnu::always_inline]] inline bool data_masks_in_lanes(const std::uint64_t* raw, std::size_t n,
                                                       std::uint64_t* masks, std::uint64_t first) {
    const lanes odd = {odd_bits, odd_bits, odd_bits, odd_bits};
    const lanes all_ones = ~lanes{0, 0, 0, 0};
    lanes any_all_ones = {0, 0, 0, 0};
    // The first word has none before it; its mask is redone below.
    lanes before = {0, raw[0], raw[1], raw[2]};
    for (std::size_t i = 0; i < n; i += 4) {
        lanes w;
        std::memcpy(&w, raw + i, sizeof w);
        if (i != 0) std::memcpy(&before, raw + i - 1, sizeof before);
        const lanes first_bit = (((((before + before) | odd) - before) ^ odd) & before) >> 63;
        const lanes potential = w & ~first_bit;
        const lanes data = ((((potential + potential) | odd) - potential) ^ odd) ^ (w | first_bit);
        any_all_ones |= reinterpret_cast<lanes>(w == all_ones);
        std::memcpy(masks + i, &data, sizeof data);
    }
    masks[0] = data_positions(raw[0], first);
    return (any_all_ones[0] | any_all_ones[1] | any_all_ones[2] | any_all_ones[3]) == 0;
}

// Returns whether the bit after the last word is a data bit.
[[gnu::always_inline]] inline std::uint64_t data_masks_word_by_word(const std::uint64_t* raw,
                                                                    std::size_t n,
                                                                    std::uint64_t* masks,
                                                                    std::uint64_t first) {
    for (std::size_t i = 0; i < n; ++i) {
        masks[i] = data_positions(raw[i], first);
        first = next_is_data(raw[i], first);
    }
    return first;
}

// Makes block_words raw words and decimates them; returns the number of whole output words.
template <typename Step, typename Extract>
[[gnu::always_inline]] inline std::size_t make_block(keystream_fast::generator& gen,
                                                     keystream_fast::decimator& d,
                                                     std::uint64_t* raw, std::uint64_t* masks,
                                                     std::uint64_t* out, Step step,
                                                     Extract extract) {
    constexpr std::size_t n = keystream_fast::block_words;
    generator_regs g = {gen.x[0], gen.x[1], gen.x[2], gen.x[3], gen.x[4]};
    const keystream_fast::limbs a = gen.a;
    for (std::size_t i = 0; i < n; ++i) raw[i] = step(g, a.data());
    gen.x = {g.x0, g.x1, g.x2, g.x3, g.x4};

    if (data_masks_in_lanes(raw, n, masks, d.next_is_data))
        d.next_is_data = next_is_data(raw[n - 1], 0);  // not all ones, so the argument is moot
    else
        d.next_is_data = data_masks_word_by_word(raw, n, masks, d.next_is_data);

    const std::uint16_t* table = half_word_table();
    bit_writer writer(d, out);
    for (std::size_t i = 0; i < n; i += 2) {
        const extracted e0 = extract(table, raw[i], masks[i]);
        const extracted e1 = extract(table, raw[i + 1], masks[i + 1]);
        writer.append(e0.bits | (e1.bits << e0.count), e0.count + e1.count);
    }
    writer.save(d);
    return writer.whole_words();
}

std::size_t make_block_portable(keystream_fast::generator& gen, keystream_fast::decimator& d,
                                std::uint64_t* raw, std::uint64_t* masks, std::uint64_t* out) {
#ifdef HALVIK_KEYSTREAM_X86
    return make_block(gen, d, raw, masks, out, step_mul, extract_table);
#else
    return make_block(gen, d, raw, masks, out, step_plain, extract_table);
#endif
}

#ifdef HALVIK_KEYSTREAM_X86

constexpr std::size_t lane_count = keystream_fast::lane_count;
constexpr std::size_t lane_words = keystream_fast::lane_words;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load_lanes(const std::uint64_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i broadcast(std::uint64_t v) {
    return _mm256_set1_epi64x(static_cast<long long>(v));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ends_and_following(__m256i ones,
                                                                              __m256i odd) {
    const __m256i shifted = _mm256_or_si256(_mm256_add_epi64(ones, ones), odd);
    return _mm256_xor_si256(_mm256_sub_epi64(shifted, ones), odd);
}

// One step of four lanes: x = the bottom limb's low 30 bits (the output), then the limbs move
// down one and add x times the multiplier. In assembly, since the compiler's own schedule of
// the intrinsics spills the limbs; with all nine in registers the step keeps the multipliers
// busy.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lane_step(
    __m256i& l0, __m256i& l1, __m256i& l2, __m256i& l3, __m256i& l4, __m256i& l5, __m256i& l6,
    __m256i& l7, __m256i& l8, const __m256i* a, __m256i low30) {
    __m256i x, t;
    asm("vpand %[m], %[l0], %[x]\n\t"
        "vpsrlq $30, %[l0], %[l0]\n\t"
        "vpaddq %[l1], %[l0], %[l0]\n\t"
        "vpmuludq 0(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l0], %[l0]\n\t"
        "vpmuludq 32(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l2], %[l1]\n\t"
        "vpmuludq 64(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l3], %[l2]\n\t"
        "vpmuludq 96(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l4], %[l3]\n\t"
        "vpmuludq 128(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l5], %[l4]\n\t"
        "vpmuludq 160(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l6], %[l5]\n\t"
        "vpmuludq 192(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l7], %[l6]\n\t"
        "vpmuludq 224(%[a]), %[x], %[t]\n\t"
        "vpaddq %[t], %[l8], %[l7]\n\t"
        "vpmuludq 256(%[a]), %[x], %[l8]\n\t"
        : [l0] "+x"(l0), [l1] "+x"(l1), [l2] "+x"(l2), [l3] "+x"(l3), [l4] "+x"(l4), [l5] "+x"(l5),
          [l6] "+x"(l6), [l7] "+x"(l7), [l8] "+x"(l8), [x] "=&x"(x), [t] "=&x"(t)
        : [a] "r"(a), [m] "x"(low30), "m"(*reinterpret_cast<const __m256i(*)[9]>(a)));
    return x;
}

// Takes the data bits of one block, laid out as the lanes leave it, two words of one lane at a
// time.
template <bool Pext>
struct lane_pair_writer {
    bit_writer writer;
    const std::uint64_t* raw = nullptr;    // the masks follow, block_words on
    const std::uint16_t* table = nullptr;  // without PEXT

    // Word 0 and word lane_count from here are two neighbours in one lane. The masks at a
    // fixed distance from the words save the registers of a second pointer.
    [[gnu::target("bmi2,popcnt"), gnu::always_inline]] void pair(const std::uint64_t* w) {
        const std::uint64_t* m = w + keystream_fast::block_words;
        extracted e0, e1;
        if constexpr (Pext) {
            pair_pext(w);
            return;
        } else {
            e0 = extract_table(table, w[0], m[0]);
            e1 = extract_table(table, w[lane_count], m[lane_count]);
        }
        writer.append(e0.bits | (e1.bits << e0.count), e0.count + e1.count);
    }

    // pair with PEXT, in assembly: the compiler's version spills, and one MULX by 2^acc_bits
    // gives both the bits that fit and those that carry into the next word (none when
    // acc_bits is 0, where two shifts would need a fix-up).
    [[gnu::target("bmi2,popcnt"), gnu::always_inline]] void pair_pext(const std::uint64_t* w) {
        std::uint64_t c0, c1, e1, bits;
        asm("movq %[w0], %[bits]\n\t"
            "pextq %[m0], %[bits], %[bits]\n\t"
            "popcntq %[m0], %[c0]\n\t"
            "movq %[w1], %[e1]\n\t"
            "pextq %[m1], %[e1], %[e1]\n\t"
            "popcntq %[m1], %[c1]\n\t"
            "shlxq %[c0], %[e1], %[e1]\n\t"
            "orq %[e1], %[bits]\n\t"
            "addq %[c0], %[c1]\n\t"
            "shlxq %[n], %[one], %[c0]\n\t"
            "mulxq %[c0], %[c0], %[e1]\n\t"
            "orq %[c0], %[acc]\n\t"
            "movq %[acc], (%[begin],%[at],8)\n\t"
            "addq %[c1], %[n]\n\t"
            "btq $6, %[n]\n\t"
            "cmovcq %[e1], %[acc]\n\t"
            "adcq $0, %[at]\n\t"
            "andq $63, %[n]\n\t"
            : [acc] "+&r"(writer.acc), [n] "+&r"(writer.acc_bits), [at] "+&r"(writer.at),
              [c0] "=&r"(c0), [c1] "=&r"(c1), [e1] "=&r"(e1), [bits] "=&d"(bits)
            : [begin] "r"(writer.begin), [one] "r"(std::uint64_t{1}), [w0] "m"(w[0]),
              [w1] "m"(w[lane_count]), [m0] "m"(w[keystream_fast::block_words]),
              [m1] "m"(w[keystream_fast::block_words + lane_count])
            : "cc", "memory");
    }
};

// Fills raw, word j of lane c at raw[lane_count j + c], with the next block and moves u on by
// a block. Also leaves the block's data positions block_words on, all but those of each lane's
// first word, which follow from the block before (see finish_lane_masks). With a writer, decimates
// the block before alongside, 30 pairs to 32 steps, so that the scalar units work while the vector
// multipliers do. Each lane is a multiply-with-carry generator of base 2^30 whose nine limbs may
// grow past 30 bits: a limb collects at most nine products below 2^60 before it reaches the bottom,
// so it stays below 2^64, and only the bottom limb is ever carried.
template <bool Write, bool Pext>
[[gnu::target("avx2,bmi2,popcnt"), gnu::always_inline]] inline void generate_lanes_body(
    keystream_fast::lane_generator& g, std::uint64_t* raw, lane_pair_writer<Pext>* to) {
    // A copy whose address is never taken, so that its state stays in registers: through the
    // pointer, each store of a word might change it.
    lane_pair_writer<Pext> writer = Write ? *to : lane_pair_writer<Pext>{};
    // Independent products, so that they overlap.
    std::array<limbs, lane_count> start;
    start[0] = g.u;
    for (std::size_t c = 1; c < lane_count; ++c)
        start[c] = g.fixed ? g.u : montgomery_multiply(g.u, g.lane_jumps[c - 1], g.q, g.q_neg_inv);
    const limbs next =
        g.fixed ? g.u : montgomery_multiply(g.u, g.lane_jumps[lane_count - 1], g.q, g.q_neg_inv);

    alignas(32) std::uint64_t digits[9][lane_count];
    for (std::size_t c = 0; c < lane_count; ++c) {
        const std::array<std::uint64_t, 9> d = base_2_30(times_word(start[c], g.k30));
        for (std::size_t i = 0; i < 9; ++i) digits[i][c] = d[i];
    }
    __m256i l0 = load_lanes(digits[0]), l1 = load_lanes(digits[1]), l2 = load_lanes(digits[2]),
            l3 = load_lanes(digits[3]), l4 = load_lanes(digits[4]), l5 = load_lanes(digits[5]),
            l6 = load_lanes(digits[6]), l7 = load_lanes(digits[7]), l8 = load_lanes(digits[8]);
    __m256i a[9];
    for (std::size_t i = 0; i < 9; ++i) a[i] = broadcast(g.a30[i]);
    const __m256i low30 = broadcast((std::uint64_t{1} << 30) - 1);
    const __m256i odd = broadcast(odd_bits);
    __m256i first_bit = _mm256_setzero_si256();  // the next word starts with a data bit
    __m256i* masks = reinterpret_cast<__m256i*>(raw + keystream_fast::block_words);

    // 32 steps of 30 bits fill 15 words exactly.
    static_assert(lane_words % 60 == 0);
    constexpr std::size_t groups_per_lane = lane_words / 60;
    for (std::size_t group = 0; group < lane_words / 15; ++group) {
        __m256i* out = reinterpret_cast<__m256i*>(raw) + 15 * group;
        __m256i acc = _mm256_setzero_si256();
        // A group of steps decimates 30 pairs of one lane from the block before.
        const std::size_t first =
            group / groups_per_lane + lane_count * 60 * (group % groups_per_lane);
        const std::uint64_t* words = Write ? writer.raw + first : nullptr;
#pragma GCC unroll 32
        for (int t = 0; t < 32; ++t) {
            const __m256i x = lane_step(l0, l1, l2, l3, l4, l5, l6, l7, l8, a, low30);
            const int bit = (30 * t) % 64;
            acc = _mm256_or_si256(acc, _mm256_slli_epi64(x, bit));
            if (bit + 30 >= 64) {
                const __m256i w = acc;
                _mm256_store_si256(out + (30 * t) / 64, w);
                // data_positions(w, first_bit) in each lane, and from the same runs the next
                // word's first bit: a top run of ones is the same in w and in potential unless
                // w is all ones, and then this gives first_bit back, as the state passes through.
                const __m256i potential = _mm256_andnot_si256(first_bit, w);
                const __m256i ends = ends_and_following(potential, odd);
                _mm256_store_si256(masks + 15 * group + (30 * t) / 64,
                                   _mm256_xor_si256(ends, _mm256_or_si256(w, first_bit)));
                first_bit = _mm256_srli_epi64(_mm256_and_si256(ends, potential), 63);
                acc = _mm256_srli_epi64(x, 64 - bit);
            }
            if constexpr (Write)
                if (t < 30) writer.pair(words + 2 * lane_count * t);
        }
    }
    g.u = next;
    if constexpr (Write) *to = writer;
}

[[gnu::target("avx2,bmi2,popcnt")]] void generate_lanes(keystream_fast::lane_generator& g,
                                                        std::uint64_t* raw) {
    generate_lanes_body<false, false>(g, raw, nullptr);
}

template <bool Pext>
[[gnu::target("avx2,bmi2,popcnt")]] void generate_lanes_and_write(keystream_fast::lane_generator& g,
                                                                  std::uint64_t* raw,
                                                                  lane_pair_writer<Pext>& writer) {
    generate_lanes_body<true, Pext>(g, raw, &writer);
}

// Completes the data positions generate_lanes left. The state after a word that is not all ones
// depends on that word alone, and an all-ones word passes the state through, so within a lane
// they hold from the first word that is not all ones on; the words up to it start from the
// state the lane starts in, which the last such word of the lane before gives.
void finish_lane_masks(keystream_fast::decimator& d, const std::uint64_t* raw,
                       std::uint64_t* masks) {
    constexpr std::uint64_t all_ones = ~std::uint64_t{0};
    std::uint64_t first = d.next_is_data;
    for (std::size_t c = 0; c < lane_count; ++c) {
        std::size_t j = 0;
        for (; j < lane_words; ++j) {
            const std::size_t i = lane_count * j + c;
            masks[i] = data_positions(raw[i], first);
            first = next_is_data(raw[i], first);
            if (raw[i] != all_ones) break;
        }
        if (j == lane_words) continue;  // all ones: the state passed through
        std::size_t k = lane_words - 1;
        while (raw[lane_count * k + c] == all_ones) --k;  // stops at j at the latest
        first = next_is_data(raw[lane_count * k + c], 0);
    }
    d.next_is_data = first;
}

// PEXT is microcoded and slow on AMD before family 19h (Zen 3).
bool pext_is_fast() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    const bool amd_like =
        std::strcmp(vendor, "AuthenticAMD") == 0 || std::strcmp(vendor, "HygonGenuine") == 0;
    if (!amd_like) return true;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    unsigned family = (eax >> 8) & 0xFu;
    if (family == 0xFu) family += (eax >> 20) & 0xFFu;
    return family >= 0x19u;
}

#endif

// The first raw bit of a byte becomes its most significant bit.
std::uint64_t reverse_bits_in_bytes(std::uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

void to_bytes(std::uint64_t* words, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t v = reverse_bits_in_bytes(words[i]);
        if constexpr (std::endian::native == std::endian::little) {
            words[i] = v;
        } else {
            std::uint8_t b[8];
            for (int k = 0; k < 8; ++k) b[k] = static_cast<std::uint8_t>(v >> (8 * k));
            std::memcpy(&words[i], b, 8);
        }
    }
}

#ifdef HALVIK_KEYSTREAM_X86

[[gnu::target("avx2")]] void to_bytes_avx2(std::uint64_t* words, std::size_t n) {
    // Each nibble reversed, looked up for the low and the high half of every byte.
    const __m256i reversed_low =
        _mm256_setr_epi8(0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0,
                         0x30, 0xB0, 0x70, -0x10, 0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0,
                         0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, -0x10);
    const __m256i reversed_high = _mm256_setr_epi8(
        0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF, 0x0, 0x8,
        0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i* p = reinterpret_cast<__m256i*>(words + i);
        const __m256i v = _mm256_loadu_si256(p);
        const __m256i low = _mm256_shuffle_epi8(reversed_low, _mm256_and_si256(v, nibble));
        const __m256i high =
            _mm256_shuffle_epi8(reversed_high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        _mm256_storeu_si256(p, _mm256_or_si256(low, high));
    }
    to_bytes(words + i, n - i);
}

// The block made last time is decimated while the next one is made; returns the number of
// whole output words.
template <bool Pext>
std::size_t next_lane_block(keystream_fast::lane_generator& g, keystream_fast::decimator& d,
                            std::uint64_t* blocks, std::size_t& made_block, std::uint64_t* out) {
    constexpr std::size_t n = keystream_fast::block_words;
    std::uint64_t* made = blocks + 2 * n * made_block;
    finish_lane_masks(d, made, made + n);
    lane_pair_writer<Pext> writer{bit_writer(d, out), made, Pext ? nullptr : half_word_table()};
    made_block ^= 1;
    generate_lanes_and_write<Pext>(g, blocks + 2 * n * made_block, writer);
    writer.writer.save(d);
    return writer.writer.whole_words();
}

#endif

// out[i] ^= from[i], a vector at a time.
[[gnu::always_inline]] inline void xor_bytes_body(std::uint8_t* out, const std::uint8_t* from,
                                                  std::size_t n) {
    std::size_t i = 0;
    for (; i + sizeof(lanes) <= n; i += sizeof(lanes)) {
        lanes a, b;
        std::memcpy(&a, out + i, sizeof a);
        std::memcpy(&b, from + i, sizeof b);
        a ^= b;
        std::memcpy(out + i, &a, sizeof a);
    }
    for (; i < n; ++i) out[i] ^= from[i];
}

void xor_bytes(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
    xor_bytes_body(out, from, n);
}

#ifdef HALVIK_KEYSTREAM_X86
[[gnu::target("avx2")]] void xor_bytes_avx2(std::uint8_t* out, const std::uint8_t* from,
                                            std::size_t n) {
    xor_bytes_body(out, from, n);
}
#endif

}  // namespace

bool keystream_path_available(keystream_path path) {
    if (path == keystream_path::portable) return true;
#ifdef HALVIK_KEYSTREAM_X86
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

keystream_path fastest_keystream_path() {
#ifdef HALVIK_KEYSTREAM_X86
    static const keystream_path best = !keystream_path_available(keystream_path::avx2)
                                           ? keystream_path::portable
                                       : pext_is_fast() ? keystream_path::bmi2
                                                        : keystream_path::avx2;
    return best;
#else
    return keystream_path::portable;
#endif
}

bool keystream_degenerates(const keystream_state& state) {
    return prepare(state).degenerate;
}

keystream_fast::keystream_fast(const keystream_state& state)
    : keystream_fast(state, fastest_keystream_path()) {}

keystream_fast::keystream_fast(const keystream_state& state, keystream_path path)
    : path_(keystream_path_available(path) ? path : keystream_path::portable) {
    const prepared_state prepared = prepare(state);
    generator_ = prepared.generator;
    lanes_ = prepared.lanes;
    degenerate_ = prepared.degenerate;
    for (unsigned bit : prepared.leading_bits) push_raw_bit(bit);
    for (std::uint64_t w : prepared.leading_words)
        for (unsigned i = 0; i < 64; ++i) push_raw_bit(static_cast<unsigned>((w >> i) & 1u));
    to_bytes(ready_.data(), ready_end_ / 8);
#ifdef HALVIK_KEYSTREAM_X86
    if (path_ != keystream_path::portable && !degenerate_) generate_lanes(lanes_, blocks_.data());
#endif
}

void keystream_fast::push_raw_bit(unsigned bit) {
    decimator& d = decimator_;
    if (d.next_is_data) {
        d.acc |= std::uint64_t{bit} << d.acc_bits;
        if (++d.acc_bits == 64) {
            ready_[ready_end_ / 8] = d.acc;
            ready_end_ += 8;
            d.acc = 0;
            d.acc_bits = 0;
        }
        d.next_is_data = 0;
    } else if (bit) {
        d.next_is_data = 1;
    }
}

void keystream_fast::refill() {
    ready_begin_ = 0;
    if (degenerate_) {
        // Only zero raw bits remain: the whole bytes still held come out, then zeros where
        // keystream_byte would never return.
        ready_.fill(0);
        const unsigned whole_bits = decimator_.acc_bits / 8 * 8;
        if (whole_bits != 0) ready_[0] = decimator_.acc & (~std::uint64_t{0} >> (64 - whole_bits));
        decimator_.acc = 0;
        decimator_.acc_bits = 0;
        to_bytes(ready_.data(), 1);
        ready_end_ = ready_.size() * 8;
        return;
    }
    std::size_t words = 0;
#ifdef HALVIK_KEYSTREAM_X86
    if (path_ == keystream_path::bmi2)
        words =
            next_lane_block<true>(lanes_, decimator_, blocks_.data(), made_block_, ready_.data());
    if (path_ == keystream_path::avx2)
        words =
            next_lane_block<false>(lanes_, decimator_, blocks_.data(), made_block_, ready_.data());
#endif
    if (path_ == keystream_path::portable)
        words = make_block_portable(generator_, decimator_, blocks_.data(),
                                    blocks_.data() + block_words, ready_.data());
#ifdef HALVIK_KEYSTREAM_X86
    if (path_ != keystream_path::portable)
        to_bytes_avx2(ready_.data(), words);
    else
#endif
        to_bytes(ready_.data(), words);
    ready_end_ = words * 8;
}

template <bool Xor>
void keystream_fast::emit(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (ready_begin_ == ready_end_) refill();
        const std::size_t take = std::min(n, ready_end_ - ready_begin_);
        const auto* from = reinterpret_cast<const std::uint8_t*>(ready_.data()) + ready_begin_;
        if constexpr (Xor) {
#ifdef HALVIK_KEYSTREAM_X86
            if (path_ != keystream_path::portable)
                xor_bytes_avx2(out, from, take);
            else
#endif
                xor_bytes(out, from, take);
        } else {
            std::memcpy(out, from, take);
        }
        ready_begin_ += take;
        out += take;
        n -= take;
    }
}

void keystream_fast::fill(std::uint8_t* out, std::size_t n) {
    emit<false>(out, n);
}

void keystream_fast::xor_into(std::uint8_t* data, std::size_t n) {
    emit<true>(data, n);
}
