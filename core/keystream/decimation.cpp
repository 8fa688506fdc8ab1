#include "core/keystream/decimation.h"

#include <bit>
#include <vector>

namespace keystream_detail {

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

// The state after a word that is not all ones depends on that word alone, and an all-ones word
// passes the state through, so within a lane the lanes' masks hold from the first word that is
// not all ones on; the words up to it start from the state the lane starts in, which the last
// such word of the lane before gives.
void finish_lane_masks(decimator& d, const std::uint64_t* raw, std::uint64_t* masks) {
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

namespace {

std::uint64_t reverse_bits_in_bytes(std::uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

}  // namespace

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

void xor_bytes(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
    xor_bytes_body(out, from, n);
}

}  // namespace keystream_detail
