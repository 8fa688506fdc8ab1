// The start value comes from the settings, which anyone may edit. The input is tried both as
// the value's own text and as a whole settings file, read the way both programs read it.
// Whatever the text, nothing may crash, and a value the parser accepts must give
// a generator that keeps producing bytes (the decimation waits for a one bit, so a
// degenerate value would hang a transfer); one it refuses for a short cycle must really
// repeat.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/keystream.h"
#include "core/keystream_fast.h"
#include "core/text.h"
#include "settings/ini_text.h"

namespace {

// A value refused as degenerate must really scramble nothing: its raw bits run out into
// zeros (the register's 2-adic value is then a non-negative integer below about 2^257), or its
// data bits settle into a cycle of eight, one byte over and over.
void check_degenerate(const keystream_words& value) {
    keystream_state state;
    state.register_bits = value;
    state.tap_mask = value;
    for (int i = 0; i < 1024; ++i) keystream_bit(state);
    bool zeros = true;
    for (int i = 0; i < 512; ++i) zeros = zeros && keystream_bit(state) == 0;
    if (zeros) return;
    // Raw cycles the parser refuses for constant bytes are at most 65536 bits long.
    for (int i = 0; i < 70000; ++i) keystream_bit(state);
    const std::uint8_t first = keystream_byte(state);
    for (int i = 0; i < 4096; ++i)
        if (keystream_byte(state) != first) std::abort();
}

// A value refused for a short cycle gives bytes that repeat with the period named, once the
// raw cycle (at most 65536 bits, at least 16 bits a byte) has settled the decimation.
void check_short_cycle(const keystream_words& value, std::size_t period) {
    if (period < 2 || period > 32768) std::abort();
    const keystream_words previous = start_value_in_force();
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    put_start_value_in_force(previous);
    for (int i = 0; i < 8192; ++i) keystream_byte(state);
    std::vector<std::uint8_t> bytes(2 * period);
    for (std::uint8_t& byte : bytes) byte = keystream_byte(state);
    for (std::size_t i = 0; i < period; ++i)
        if (bytes[i] != bytes[i + period]) std::abort();
}

void check_value(std::string_view text) {
    const parsed_start_value parsed = parse_start_value(text);
    if (!parsed.value) {
        if (parsed.error != start_value_error::degenerate &&
            parsed.error != start_value_error::short_cycle)
            return;
        // The refusal names no value, so read the digits again.
        std::string digits(text);
        digits.erase(0, digits.find_first_not_of(" \t\r\n"));
        digits.erase(digits.find_last_not_of(" \t\r\n") + 1);
        keystream_words value{};
        for (std::size_t i = 0; i < 64; ++i)
            value[7 - i / 8] = (value[7 - i / 8] << 4) | static_cast<std::uint32_t>(std::stoul(
                                                             digits.substr(i, 1), nullptr, 16));
        if (parsed.error == start_value_error::degenerate)
            check_degenerate(value);
        else
            check_short_cycle(value, parsed.repeat_bytes);
        return;
    }

    const keystream_words& value = *parsed.value;
    if (value[7] & 0x80000000u) std::abort();

    const std::string formatted = format_start_value(value);
    const parsed_start_value again = parse_start_value(formatted);
    if (!again.value || *again.value != value) std::abort();

    // A hang here is reported by the fuzzer's -timeout.
    const keystream_words previous = start_value_in_force();
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    // The fast generators must give exactly the reference's bytes.
    std::vector<keystream_fast> fast;
    for (keystream_path path :
         {keystream_path::portable, keystream_path::x86_scalar, keystream_path::bmi2})
        if (keystream_path_available(path)) fast.emplace_back(state, path);
    std::uint8_t reference[4096];
    for (std::uint8_t& byte : reference) byte = keystream_byte(state);
    for (keystream_fast& generator : fast) {
        std::uint8_t bytes[sizeof reference];
        generator.fill(bytes, sizeof bytes);
        if (std::memcmp(bytes, reference, sizeof bytes) != 0) std::abort();
    }
    put_start_value_in_force(previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_value(text);
    if (const auto entry = ini_lookup(text, u"keystream/start_value"); entry && entry->is_text)
        check_value(to_utf8(entry->text));
    return 0;
}
