#include <immintrin.h>

#include <array>

#include "core/keystream/decimation.h"
#include "core/keystream/x86.h"
#include "core/keystream/x86_pair_writer.h"

namespace keystream_detail::x86 {

namespace {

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

// Fills raw, word j of lane c at raw[lane_count j + c], with the next block and moves u on by
// a block. Also leaves the block's data positions block_words on, all but those of each lane's
// first word, which follow from the block before (see finish_lane_masks). With a writer, decimates
// the block before alongside, 30 pairs to 32 steps, so that the scalar units work while the vector
// multipliers do. Each lane is a multiply-with-carry generator of base 2^30 whose nine limbs may
// grow past 30 bits: a limb collects at most nine products below 2^60 before it reaches the bottom,
// so it stays below 2^64, and only the bottom limb is ever carried.
template <bool Write, bool Pext>
[[gnu::target("avx2,bmi2,popcnt"), gnu::always_inline]] inline void generate_lanes_body(
    lane_generator& g, std::uint64_t* raw, lane_pair_writer<Pext>* to) {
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
    __m256i* masks = reinterpret_cast<__m256i*>(raw + block_words);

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

[[gnu::target("avx2,bmi2,popcnt")]] void generate_lanes(lane_generator& g, std::uint64_t* raw) {
    generate_lanes_body<false, false>(g, raw, nullptr);
}

template <bool Pext>
[[gnu::target("avx2,bmi2,popcnt")]] void generate_lanes_and_write(lane_generator& g,
                                                                  std::uint64_t* raw,
                                                                  lane_pair_writer<Pext>& writer) {
    generate_lanes_body<true, Pext>(g, raw, &writer);
}

// The block made last time is decimated while the next one is made; returns the number of
// whole output words.
template <bool Pext>
std::size_t next_lane_block_with(lane_generator& g, decimator& d, std::uint64_t* blocks,
                                 std::size_t& made_block, std::uint64_t* out) {
    constexpr std::size_t n = block_words;
    std::uint64_t* made = blocks + 2 * n * made_block;
    finish_lane_masks(d, made, made + n);
    lane_pair_writer<Pext> writer{bit_writer(d, out), made, Pext ? nullptr : half_word_table()};
    made_block ^= 1;
    generate_lanes_and_write<Pext>(g, blocks + 2 * n * made_block, writer);
    writer.writer.save(d);
    return writer.writer.whole_words();
}

// Decimates a block the lanes made, with nothing made alongside: the last one of a run.
template <bool Pext>
[[gnu::target("avx2,bmi2,popcnt")]] void write_lanes(lane_pair_writer<Pext>& to) {
    lane_pair_writer<Pext> writer = to;
    constexpr std::size_t groups_per_lane = lane_words / 60;
    for (std::size_t group = 0; group < lane_words / 15; ++group) {
        const std::uint64_t* words =
            writer.raw + group / groups_per_lane + lane_count * 60 * (group % groups_per_lane);
        for (std::size_t t = 0; t < 30; ++t) writer.pair(words + 2 * lane_count * t);
    }
    to = writer;
}

template <bool Pext>
std::size_t last_lane_block_with(decimator& d, std::uint64_t* blocks, std::size_t made_block,
                                 std::uint64_t* out) {
    constexpr std::size_t n = block_words;
    std::uint64_t* made = blocks + 2 * n * made_block;
    finish_lane_masks(d, made, made + n);
    lane_pair_writer<Pext> writer{bit_writer(d, out), made, Pext ? nullptr : half_word_table()};
    write_lanes<Pext>(writer);
    writer.writer.save(d);
    return writer.writer.whole_words();
}

}  // namespace

void start_lanes(lane_generator& g, std::uint64_t* blocks) {
    generate_lanes(g, blocks);
}

std::size_t next_lane_block(bool pext, lane_generator& g, decimator& d, std::uint64_t* blocks,
                            std::size_t& made_block, std::uint64_t* out) {
    return pext ? next_lane_block_with<true>(g, d, blocks, made_block, out)
                : next_lane_block_with<false>(g, d, blocks, made_block, out);
}

std::size_t last_lane_block(bool pext, decimator& d, std::uint64_t* blocks, std::size_t made_block,
                            std::uint64_t* out) {
    return pext ? last_lane_block_with<true>(d, blocks, made_block, out)
                : last_lane_block_with<false>(d, blocks, made_block, out);
}

[[gnu::target("avx2")]] void to_bytes(std::uint64_t* words, std::size_t n) {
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
    keystream_detail::to_bytes(words + i, n - i);
}

[[gnu::target("avx2")]] void xor_bytes(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
    xor_bytes_body(out, from, n);
}

}  // namespace keystream_detail::x86
