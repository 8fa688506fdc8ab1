#include "core/keystream.h"

#include <bit>

#include "core/keystream_fast.h"
#include "core/text.h"

namespace {

// Any fixed 256-bit value with position 255 clear would do; these are the first hex digits
// of pi, with the top digit 2 (0010) leaving position 255 clear. It does not degenerate: its
// p/q is no non-negative integer, and its raw bits do not repeat within 65536 bits
// (docs/keystream.md; the tests run it well past a mebibyte).
constexpr keystream_words builtin_start_value = {
    0xEC4E6C89u, 0x082EFA98u, 0x299F31D0u, 0xA4093822u,
    0x03707344u, 0x13198A2Eu, 0x85A308D3u, 0x243F6A88u,
};

keystream_words value_in_force = builtin_start_value;

constexpr int warm_up_clocks = 257;
constexpr std::uint32_t below_position_255 = 0x7FFFFFFFu;

}  // namespace

keystream_words default_start_value() {
    return builtin_start_value;
}

const keystream_words& start_value_in_force() {
    return value_in_force;
}

void put_start_value_in_force(const keystream_words& value) {
    value_in_force = value;
}

int keystream_bit(keystream_state& state) {
    keystream_words& reg = state.register_bits;
    const int output = static_cast<int>(reg[0] & 1u);

    std::int64_t sum = state.carry;
    for (int w = 0; w < 8; ++w) {
        std::uint32_t both = reg[w] & state.tap_mask[w];
        if (w == 7) both &= below_position_255;
        sum += std::popcount(both);
    }
    const std::uint32_t new_bit = static_cast<std::uint32_t>(sum % 2);
    state.carry = static_cast<std::int32_t>(sum / 2);

    for (int w = 0; w < 7; ++w) reg[w] = (reg[w] >> 1) | (reg[w + 1] << 31);
    reg[7] = ((reg[7] & below_position_255) | (new_bit << 31)) >> 1;
    return output;
}

std::uint8_t keystream_byte(keystream_state& state) {
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i) {
        const int b = keystream_bit(state);
        while (keystream_bit(state) != 1) {
        }
        byte = (byte << 1) | static_cast<unsigned>(b);
    }
    return static_cast<std::uint8_t>(byte);
}

namespace {

void load(keystream_state& state, const keystream_words& value) {
    state.register_bits = value;
    state.tap_mask = value;
    state.carry = 0;
    for (int i = 0; i < warm_up_clocks; ++i) keystream_bit(state);
}

}  // namespace

void keystream_seed(keystream_state& state) {
    load(state, value_in_force);
}

bool start_value_degenerates(const keystream_words& value) {
    // Decided from the loaded register's 2-adic value; the warm-up changes no tail.
    keystream_state state;
    state.register_bits = value;
    state.tap_mask = value;
    return keystream_degenerates(state) || keystream_becomes_constant(state);
}

std::size_t start_value_repeat_bytes(const keystream_words& value) {
    keystream_state state;
    state.register_bits = value;
    state.tap_mask = value;
    return keystream_short_period(state);
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

parsed_start_value parse_start_value(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    parsed_start_value result;
    if (text.size() != 64) return result;

    keystream_words value{};
    for (std::size_t i = 0; i < 64; ++i) {
        const int digit = hex_digit_value(static_cast<unsigned char>(text[i]));
        if (digit < 0) return result;
        // The first digit holds positions 255..252, so the first eight digits are word 7.
        const std::size_t word = 7 - i / 8;
        value[word] = (value[word] << 4) | static_cast<std::uint32_t>(digit);
    }
    if (value[7] & ~below_position_255) {
        result.error = start_value_error::position_255_set;
        return result;
    }
    if (start_value_degenerates(value)) {
        result.error = start_value_error::degenerate;
        return result;
    }
    if (const std::size_t repeat = start_value_repeat_bytes(value)) {
        result.error = start_value_error::short_cycle;
        result.repeat_bytes = repeat;
        return result;
    }
    result.value = value;
    return result;
}

std::string format_start_value(const keystream_words& value) {
    std::string text;
    for (int word = 7; word >= 0; --word)
        for (int shift = 28; shift >= 0; shift -= 4) text += upper_hex_digit(value[word] >> shift);
    return text;
}
