#pragma once

// One step of the multiply-with-carry generator in plain C++ (docs/keystream.md,
// "Multiply with carry"), and the block loop that any such step drives.

#include <cstddef>
#include <cstdint>

#include "core/keystream/decimation.h"
#include "core/keystream/generators.h"

namespace keystream_detail {

struct generator_regs {
    std::uint64_t x0, x1, x2, x3, x4;
};

// x := (x >> 64) + x0 a; returns the raw word x0.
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

// Makes block_words raw words with step and decimates them; returns the number of whole
// output words.
template <typename Step>
[[gnu::always_inline]] inline std::size_t make_block(generator& gen, decimator& d,
                                                     std::uint64_t* raw, std::uint64_t* masks,
                                                     std::uint64_t* out, Step step) {
    constexpr std::size_t n = block_words;
    generator_regs g = {gen.x[0], gen.x[1], gen.x[2], gen.x[3], gen.x[4]};
    const limbs a = gen.a;
    for (std::size_t i = 0; i < n; ++i) raw[i] = step(g, a.data());
    gen.x = {g.x0, g.x1, g.x2, g.x3, g.x4};

    if (data_masks_in_lanes(raw, n, masks, d.next_is_data))
        d.next_is_data = next_is_data(raw[n - 1], 0);  // not all ones, so the argument is moot
    else
        d.next_is_data = data_masks_word_by_word(raw, n, masks, d.next_is_data);

    const std::uint16_t* table = half_word_table();
    bit_writer writer(d, out);
    for (std::size_t i = 0; i < n; i += 2) {
        const extracted e0 = extract_table(table, raw[i], masks[i]);
        const extracted e1 = extract_table(table, raw[i + 1], masks[i + 1]);
        writer.append(e0.bits | (e1.bits << e0.count), e0.count + e1.count);
    }
    writer.save(d);
    return writer.whole_words();
}

// The block with the plain step: the path of every CPU.
std::size_t make_block_plain(generator& gen, decimator& d, std::uint64_t* raw, std::uint64_t* masks,
                             std::uint64_t* out);

}  // namespace keystream_detail
