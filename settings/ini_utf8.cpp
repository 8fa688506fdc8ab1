#include "settings/ini_utf8.h"

#include <cstdint>

namespace {

constexpr char16_t replacement = 0xFFFD;
constexpr char32_t byte_order_mark = 0xFEFF;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

enum class outcome { character, broken, unfinished };

struct sequence {
    outcome result = outcome::broken;
    std::size_t length = 1;
    char32_t code = 0;
};

// The sequence that starts at bytes[at], a byte of 0x80 or more. A sequence that the text
// ends in the middle of is unfinished only while every byte it has so far continues it.
sequence sequence_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead <= 0xC1) return {};  // a continuation byte, or a lead that could only be overlong
    if (lead < 0xE0) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if (lead < 0xF0) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if (lead < 0xF5) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return {};
    }
    const std::size_t available = bytes.size() - at - 1;
    if (available < length - 1) {
        for (std::size_t i = 1; i <= available && i <= 2; ++i)
            if (!is_continuation(static_cast<unsigned char>(bytes[at + i]))) return {};
        return {outcome::unfinished, 1, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if (!is_continuation(next)) return {};
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
    return {outcome::character, length, code};
}

void append(std::u16string& text, char32_t code) {
    if (code < 0x10000) {
        text += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        text += static_cast<char16_t>(0xD800 + (code >> 10));
        text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

}  // namespace

std::u16string ini_from_utf8(std::string_view bytes) {
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            text += static_cast<char16_t>(bytes[i++]);
            continue;
        }
        const sequence s = sequence_at(bytes, i);
        if (s.result == outcome::unfinished) {
            // Every byte left is one replacement.
            text.append(bytes.size() - i, replacement);
            break;
        }
        if (s.result == outcome::broken) {
            text += replacement;
            ++i;
            continue;
        }
        if (!(i == 0 && s.code == byte_order_mark)) append(text, s.code);
        i += s.length;
    }
    return text;
}

void ini_value_decoder::add(std::string_view run, std::u16string& text) {
    const std::size_t text_before = text.size();
    std::size_t i = 0;
    if (!pending_.empty()) {
        // The waiting bytes and as many of the run's as a sequence can still take.
        std::string joined = pending_ + std::string(run.substr(0, 4 - pending_.size()));
        const sequence s = sequence_at(joined, 0);
        if (s.result == outcome::unfinished) {
            pending_ = std::move(joined);
            return;
        }
        if (s.result == outcome::broken) {
            // The library passes over the run's first byte here, whatever it is.
            text += replacement;
            i = 1;
        } else {
            if (started_ || s.code != byte_order_mark) append(text, s.code);
            started_ = true;
            i = s.length - pending_.size();
        }
        pending_.clear();
    }
    while (i < run.size()) {
        if (static_cast<unsigned char>(run[i]) < 0x80) {
            text += static_cast<char16_t>(run[i++]);
            continue;
        }
        const sequence s = sequence_at(run, i);
        if (s.result == outcome::unfinished) {
            pending_ = std::string(run.substr(i));
            break;
        }
        if (s.result == outcome::broken) {
            text += replacement;
            ++i;
            continue;
        }
        if (started_ || i != 0 || s.code != byte_order_mark) append(text, s.code);
        started_ = true;
        i += s.length;
    }
    if (text.size() > text_before) started_ = true;
}
