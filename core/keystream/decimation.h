#pragma once

// The decimation 64 raw bits at a time: which raw bits are data bits, taking them out, and
// packing them into output words (docs/keystream.md, "Decimation").

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/keystream/generators.h"

namespace keystream_detail {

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

// Data bits of 16 raw bits, by whether the first is a data bit: the bits in the low byte,
// their count above. 256 KiB, made on first use.
const std::uint16_t* half_word_table();

// Piece after piece: fewer registers, which the lanes' loop, busy with nine vectors, needs
// more than the shorter chain below (measured, halvik_keystream_bench).
[[gnu::always_inline]] inline extracted extract_table_serial(const std::uint16_t* table,
                                                             std::uint64_t w, std::uint64_t data) {
    std::uint64_t bits = 0;
    unsigned count = 0;
    for (unsigned k = 0; k < 64; k += 16) {
        const std::uint16_t e = table[(((data >> k) & 1u) << 16) | ((w >> k) & 0xFFFFu)];
        bits |= std::uint64_t{e & 0xFFu} << count;
        count += e >> 8;
    }
    return {bits, count};
}

// The four pieces are joined as a tree, two and two, so that each waits for at most two
// shifts by a count before it.
[[gnu::always_inline]] inline extracted extract_table(const std::uint16_t* table, std::uint64_t w,
                                                      std::uint64_t data) {
    const auto piece = [&](unsigned k) {
        return table[(((data >> k) & 1u) << 16) | ((w >> k) & 0xFFFFu)];
    };
    const unsigned e0 = piece(0), e1 = piece(16), e2 = piece(32), e3 = piece(48);
    const unsigned c0 = e0 >> 8, c1 = e1 >> 8, c2 = e2 >> 8, c3 = e3 >> 8;
    const std::uint64_t low = (e0 & 0xFFu) | (std::uint64_t{e1 & 0xFFu} << c0);
    const std::uint64_t high = (e2 & 0xFFu) | (std::uint64_t{e3 & 0xFFu} << c2);
    return {low | (high << (c0 + c1)), c0 + c1 + c2 + c3};
}

// The decimation state in registers while a block is made.
struct bit_writer {
    std::uint64_t next_is_data = 0;
    std::uint64_t acc = 0;
    std::uint64_t acc_bits = 0;
    std::uint64_t* begin = nullptr;
    std::uint64_t at = 0;  // the index of the word being built

    bit_writer() = default;

    bit_writer(const decimator& d, std::uint64_t* to)
        : next_is_data(d.next_is_data), acc(d.acc), acc_bits(d.acc_bits), begin(to) {}

    void save(decimator& d) const {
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

using word_lanes = std::uint64_t __attribute__((vector_size(32)));

// The data positions of raw[0..n), n a multiple of 4, four words at a time: the state at the
// start of a word follows from the word before alone unless that one is all ones, so each
// word is done on its own. Returns false, leaving masks unfinished, when some word is all
// ones.
[[gnu::always_inline]] inline bool data_masks_in_lanes(const std::uint64_t* raw, std::size_t n,
                                                       std::uint64_t* masks, std::uint64_t first) {
    const word_lanes odd = {odd_bits, odd_bits, odd_bits, odd_bits};
    const word_lanes all_ones = ~word_lanes{0, 0, 0, 0};
    word_lanes any_all_ones = {0, 0, 0, 0};
    // The first word has none before it; its mask is redone below.
    word_lanes before = {0, raw[0], raw[1], raw[2]};
    for (std::size_t i = 0; i < n; i += 4) {
        word_lanes w;
        std::memcpy(&w, raw + i, sizeof w);
        if (i != 0) std::memcpy(&before, raw + i - 1, sizeof before);
        const word_lanes first_bit = (((((before + before) | odd) - before) ^ odd) & before) >> 63;
        const word_lanes potential = w & ~first_bit;
        const word_lanes data =
            ((((potential + potential) | odd) - potential) ^ odd) ^ (w | first_bit);
        any_all_ones |= reinterpret_cast<word_lanes>(w == all_ones);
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

// Completes the data positions that the vector lanes leave: all but those of each lane's
// first words, which follow from the lane before.
void finish_lane_masks(decimator& d, const std::uint64_t* raw, std::uint64_t* masks);

// Output words as bytes: the first data bit of each byte becomes its most significant bit.
void to_bytes(std::uint64_t* words, std::size_t n);

// out[i] ^= from[i], a vector at a time.
[[gnu::always_inline]] inline void xor_bytes_body(std::uint8_t* out, const std::uint8_t* from,
                                                  std::size_t n) {
    std::size_t i = 0;
    for (; i + sizeof(word_lanes) <= n; i += sizeof(word_lanes)) {
        word_lanes a, b;
        std::memcpy(&a, out + i, sizeof a);
        std::memcpy(&b, from + i, sizeof b);
        a ^= b;
        std::memcpy(out + i, &a, sizeof a);
    }
    for (; i < n; ++i) out[i] ^= from[i];
}

void xor_bytes(std::uint8_t* out, const std::uint8_t* from, std::size_t n);

}  // namespace keystream_detail
