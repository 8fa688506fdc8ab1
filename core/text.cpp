/*
 * Converts text between UTF-16 and UTF-8, and counts or cuts UTF-8 by telling continuation bytes
 * from the rest. Both conversions go through a single code point: to_utf8 joins surrogate pairs
 * before append_utf8 encodes them, while from_utf8 lets classify judge the lead byte, gathers the
 * continuation bytes and hands the result to append_utf16. Malformed input never stops a
 * conversion; it becomes U+FFFD and the walk goes on.
 */
#include "core/text.h"

#include <cstdint>

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a code point up to U+10FFFF that is no surrogate, as nothing here checks it. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        // What remains fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which
        // splits into 0x3D and 0x200 and gives D83D DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

// What a lead byte promises: how many continuation bytes follow, and the range the first of
// them must lie in. The narrow first ranges shut out overlong forms, surrogates and code
// points above U+10FFFF. A lead byte that can start nothing has no continuation bytes.
struct lead_byte {
    int continuations = 0;
    std::uint8_t first_low = 0x80;
    std::uint8_t first_high = 0xBF;
    char32_t bits = 0;
};

lead_byte classify(std::uint8_t byte) {
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; they end at
    // the empty result, as do stray continuation bytes and F5 to FF.
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF, byte & 0x1Fu};
    if (byte == 0xE0) return {2, 0xA0, 0xBF, 0};
    if (byte == 0xED) return {2, 0x80, 0x9F, 0xD};
    // This range also covers E0 and ED, so their narrower cases must be tested first.
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF, byte & 0x0Fu};
    if (byte == 0xF0) return {3, 0x90, 0xBF, 0};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF, byte & 0x07u};
    if (byte == 0xF4) return {3, 0x80, 0x8F, 4};
    return {};
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string from_utf8(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes: four bytes give
    // two units, a bad byte one.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        ++i;
        if (byte < 0x80) {
            out += static_cast<char16_t>(byte);
            continue;
        }
        const lead_byte lead = classify(byte);
        if (lead.continuations == 0) {
            out += static_cast<char16_t>(replacement);
            continue;
        }
        // A sequence cut short becomes one replacement, and the byte that broke it starts
        // the next sequence.
        char32_t code = lead.bits;
        int taken = 0;
        while (taken < lead.continuations && i < text.size()) {
            const auto next = static_cast<std::uint8_t>(text[i]);
            const std::uint8_t low = taken == 0 ? lead.first_low : 0x80;
            const std::uint8_t high = taken == 0 ? lead.first_high : 0xBF;
            // Leaves i on the offending byte. E2 82 41 thus gives U+FFFD and then "A", while E0 80
            // gives two U+FFFD, as 80 can start nothing.
            if (next < low || next > high) break;
            code = (code << 6) | (next & 0x3Fu);
            ++taken;
            ++i;
        }
        append_utf16(out, taken == lead.continuations ? code : replacement);
    }
    return out;
}

std::size_t utf8_characters(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text)
        if (!is_utf8_continuation(byte)) ++count;
    return count;
}

std::string cut_utf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // limit is below the size here, so text[end] is the first byte dropped. For 61 E2 82 AC and
    // limit 3, end steps back over AC and 82 to E2, leaving only 61.
    std::size_t end = limit;
    while (end > 0 && is_utf8_continuation(text[end])) --end;
    return text.substr(0, end);
}
