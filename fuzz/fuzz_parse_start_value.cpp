// The start value comes from the settings, which anyone may edit. The input is tried both as
// the value's own text and as a whole settings file, read the way the command-line program
// reads it. Whatever the text, nothing may crash, and a value the parser accepts must give
// a generator that keeps producing bytes (the decimation waits for a one bit, so a
// degenerate value would hang a transfer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/start_value_setting.h"
#include "core/keystream.h"

namespace {

void check_value(std::string_view text) {
    const parsed_start_value parsed = parse_start_value(text);
    if (!parsed.value) return;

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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_value(text);
    if (const auto value = ini_value(text, "keystream", "start_value")) check_value(*value);
    return 0;
}
