#include "cli/peer_number_check.h"

namespace {

constexpr std::string_view white_space = " \t\r\n";
constexpr unsigned largest_port = 65535;

// Printable and no blank: the name service has no host with a space or a control character.
bool host_character(unsigned char c) {
    return c > 0x20 && c != 0x7F;
}

bool port_text(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    return port >= 1 && port <= largest_port;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(white_space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}

std::optional<std::string> well_formed_peer_number(std::string_view text) {
    const std::string_view number = trimmed(text);
    // The last colon splits, as when the number is taken apart.
    const auto colon = number.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (const char c : number.substr(0, colon))
        if (!host_character(static_cast<unsigned char>(c))) return std::nullopt;
    if (!port_text(number.substr(colon + 1))) return std::nullopt;
    return std::string(number);
}
