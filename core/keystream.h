#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The keystream both ends XOR the size and the content with: a feedback-with-carry shift
// register over positions 0..254, decimated into bytes. This bit-serial form is the
// reference; faster generators must give exactly its bytes.

// 256 bits as eight 32-bit words, word 0 first; position p is bit p % 32 of word p / 32.
using keystream_words = std::array<std::uint32_t, 8>;

struct keystream_state {
    keystream_words register_bits{};
    keystream_words tap_mask{};
    std::int32_t carry = 0;
};

// Loads the start value in force into register and tap mask, clears the carry and runs the
// 257 warm-up clocks.
void keystream_seed(keystream_state& state);
int keystream_bit(keystream_state& state);
std::uint8_t keystream_byte(keystream_state& state);

// The start value. The program's default is built in; a user may put another in force
// (from the settings) before any transfer. Both ends must use the same value.
keystream_words default_start_value();
const keystream_words& start_value_in_force();
void put_start_value_in_force(const keystream_words& value);

// short_cycle: its raw bits repeat within 65536 bits, so that its bytes repeat after a few
// (a key that short is read back from the scrambled data with no effort).
enum class start_value_error { not_64_hex_digits, position_255_set, degenerate, short_cycle };

struct parsed_start_value {
    std::optional<keystream_words> value;
    start_value_error error = start_value_error::not_64_hex_digits;
    std::size_t repeat_bytes = 0;  // short_cycle: the bytes repeat every this many
};

// The setting's text form: 64 hex digits, most significant first, so the first digit
// holds positions 255 to 252. Surrounding white space is allowed.
parsed_start_value parse_start_value(std::string_view text);
std::string format_start_value(const keystream_words& value);

// True when a generator seeded with value scrambles nothing from some point on: it reaches
// the all-zero register with zero carry, from which no one bit (and so no byte) ever comes
// again, or its bytes become one constant (all zeros from ...0001, all ones from 4000...0000).
// See keystream_becomes_constant for how far that is decided.
bool start_value_degenerates(const keystream_words& value);

// When the raw bits of a generator seeded with value repeat within 65536 bits: after how many
// bytes its bytes repeat (1 for the constant ones, which also degenerate). 0 otherwise.
std::size_t start_value_repeat_bytes(const keystream_words& value);
