// The start value comes from the settings, which anyone may edit. Whatever the text, the
// parser must not crash, and a value it accepts must give a generator that keeps producing
// bytes (the decimation waits for a one bit, so a degenerate value would hang a transfer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/keystream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const parsed_start_value parsed = parse_start_value(text);
    if (!parsed.value) return 0;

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
    for (int i = 0; i < 4096; ++i) keystream_byte(state);
    put_start_value_in_force(previous);
    return 0;
}
