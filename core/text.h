#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's text is UTF-16; the system's (paths, host names) is UTF-8. Invalid
// sequences become U+FFFD.
std::string to_utf8(std::u16string_view text);
std::u16string from_utf8(std::string_view text);

// A byte that continues a UTF-8 sequence rather than starting a character.
constexpr bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
// The characters of a UTF-8 text: its bytes that start one.
std::size_t utf8_characters(std::string_view text);
// At most limit bytes of a UTF-8 text, cut before a character rather than inside one.
std::string cut_utf8(const std::string& text, std::size_t limit);

// The value of a hexadecimal digit of either case; -1 for anything else.
constexpr int hex_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}
// The digit for the low four bits of value.
constexpr char upper_hex_digit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xFu];
}
constexpr char lower_hex_digit(unsigned value) {
    return "0123456789abcdef"[value & 0xFu];
}
