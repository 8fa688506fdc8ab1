#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/keystream.h"

// A word-at-a-time generator that gives exactly the bytes keystream_byte would give from the
// same state. The register with its carry is the 2-adic number p/q, where the connection
// integer q comes from the tap mask (Klapper and Goresky); its expansion -u/q, 0 <= u <= q,
// moves on 64 raw bits at a time by one word of Montgomery reduction. Scaled so that
// q = -1 mod 2^64, that step is a multiply-with-carry generator whose raw words are its low
// words. The decimation (a data bit, then zeros up to and including a one) finds the data
// bits of 64 raw bits at once with carry tricks and takes them out with PEXT or a table.

// How the bytes are made; all paths give the same bytes. portable: one generator in 64-bit
// words, data bits taken out with a table of 16-bit pieces. avx2: four generators a quarter
// block apart in the vector unit, in base 2^30, decimated by the scalar units alongside, the
// same table (AVX2 and BMI2). bmi2: avx2 with PEXT for the table, where PEXT is fast.
enum class keystream_path { portable, avx2, bmi2 };

bool keystream_path_available(keystream_path path);
// The path a generator takes unless told otherwise.
keystream_path fastest_keystream_path();

// True when the raw output of a generator in this state becomes all zeros from some clock on,
// so that keystream_byte would at some point never return: exactly when p/q is a non-negative
// integer. Decided from p and q, without clocking.
bool keystream_degenerates(const keystream_state& state);

class keystream_fast {
  public:
    // Continues where state is: the first byte is the one keystream_byte(state) would give
    // next. A degenerate state (see keystream_degenerates) gives its bytes while there are
    // any, then zeros where keystream_byte would never return. A path the CPU lacks gives way
    // to the portable one.
    explicit keystream_fast(const keystream_state& state);
    keystream_fast(const keystream_state& state, keystream_path path);

    void fill(std::uint8_t* out, std::size_t n);
    // data[i] ^= next keystream byte, for n bytes.
    void xor_into(std::uint8_t* data, std::size_t n);

    keystream_path path() const { return path_; }

    using limbs = std::array<std::uint64_t, 4>;
    // The vector path runs four generators side by side, each on its own quarter of a block.
    static constexpr std::size_t lane_count = 4;
    static constexpr std::size_t lane_words = 960;  // 61440 raw bits: 2048 steps of 30 bits
    // Raw words per refill; even, since the decimation takes them in pairs.
    static constexpr std::size_t block_words = lane_count * lane_words;
    // A raw word gives at most 32 data bits, so a block gives at most block_words / 2 whole
    // output words; the decimation's unconditional store may touch one more.
    static constexpr std::size_t ready_capacity = block_words / 2 + 1;

    // Raw bits from here on are the 2-adic number -x / (a 2^64 - 1) with
    // 0 <= x <= a 2^64 - 1: the register as a multiply-with-carry generator of base 2^64 and
    // multiplier a, a multiple of the connection integer. Each raw word is the low word of x,
    // and x becomes (x >> 64) + (x mod 2^64) a.
    struct generator {
        std::array<std::uint64_t, 5> x{};
        limbs a{};
    };
    // The same raw bits as -u/q with 0 <= u <= q, for the vector path: its lanes start a
    // quarter block apart (u times a power of 2^-64 mod q) and step in base 2^30 with a
    // multiplier of their own.
    struct lane_generator {
        limbs q{};
        std::uint64_t q_neg_inv = 0;  // -q^-1 mod 2^64
        // 2^(256 - 64 c lane_words) mod q for c = 1..4: the leads of lanes 1..3 and of the
        // next block
        std::array<limbs, 4> lane_jumps{};
        limbs u{};
        bool fixed = false;                  // u is 0 or q: all zeros or all ones
        std::uint64_t k30 = 0;               // -q^-1 mod 2^30
        std::array<std::uint64_t, 9> a30{};  // (k30 q + 1) / 2^30 in base 2^30
    };
    // Whether the next raw bit is a data bit, and the data bits not yet making a whole output
    // word, in time order from bit 0.
    struct decimator {
        std::uint64_t next_is_data = 1;
        std::uint64_t acc = 0;
        unsigned acc_bits = 0;
    };

  private:
    void push_raw_bit(unsigned bit);
    void refill();
    template <bool Xor>
    void emit(std::uint8_t* out, std::size_t n);

    keystream_path path_;
    generator generator_;
    lane_generator lanes_;
    decimator decimator_;
    bool degenerate_ = false;
    // Keystream bytes made and not handed out yet: bytes [ready_begin_, ready_end_) of ready_.
    alignas(64) std::array<std::uint64_t, ready_capacity> ready_{};
    std::size_t ready_begin_ = 0;
    std::size_t ready_end_ = 0;
    // Raw words, each block followed by its data-bit positions; on the vector paths two
    // blocks, the one made last and the one being made.
    alignas(64) std::array<std::uint64_t, 4 * block_words> blocks_{};
    std::size_t made_block_ = 0;
};
