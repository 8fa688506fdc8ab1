// The typed peer number is whatever the user typed: any UTF-16 text. The input's bytes are
// taken in pairs as UTF-16 code units (little-endian), so lone surrogates and every unit
// from 0 to 0xFFFF reach the splitter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/peer_number.h"

namespace {

// The same rule with unsigned arithmetic, whose wrap-around is defined: the port is the
// signed 32-bit value with the same bits.
std::int32_t expected_port(std::u16string_view digits) {
    std::uint32_t port = 0;
    for (char16_t ch : digits) {
        const int add = (static_cast<int>(ch) - 48) % 10;
        port = port * 10u + static_cast<std::uint32_t>(add);
    }
    return static_cast<std::int32_t>(port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const typed_peer_number typed = split_peer_number(text);

    const std::size_t colon = text.rfind(u':');
    const std::size_t c = colon == std::u16string::npos ? 0 : colon;
    const std::u16string_view host = std::u16string_view(text).substr(0, c);
    const std::size_t digits_from = c >= 1 ? c + 1 : 1;
    const std::u16string_view digits =
        digits_from <= text.size() ? std::u16string_view(text).substr(digits_from) : u"";

    if (typed.host != host) std::abort();
    if (typed.port != expected_port(digits)) std::abort();
    return 0;
}
