#pragma once

// x86-64 only: included by x86_lanes.cpp alone. Takes the data bits of one block, laid out as
// the lanes leave it, two words of one lane at a time, with PEXT or with the table.

#include <cstdint>

#include "core/keystream/decimation.h"

namespace keystream_detail::x86 {

template <bool Pext>
struct lane_pair_writer {
    bit_writer writer;
    const std::uint64_t* raw = nullptr;    // the masks follow, block_words on
    const std::uint16_t* table = nullptr;  // without PEXT

    // Word 0 and word lane_count from here are two neighbours in one lane. The masks at a
    // fixed distance from the words save the registers of a second pointer.
    [[gnu::target("bmi2,popcnt"), gnu::always_inline]] void pair(const std::uint64_t* w) {
        if constexpr (Pext) {
            pair_pext(w);
        } else {
            const std::uint64_t* m = w + block_words;
            const extracted e0 = extract_table_serial(table, w[0], m[0]);
            const extracted e1 = extract_table_serial(table, w[lane_count], m[lane_count]);
            writer.append(e0.bits | (e1.bits << e0.count), e0.count + e1.count);
        }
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
              [w1] "m"(w[lane_count]), [m0] "m"(w[block_words]),
              [m1] "m"(w[block_words + lane_count])
            : "cc", "memory");
    }
};

}  // namespace keystream_detail::x86
