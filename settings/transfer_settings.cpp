/*
 * Turns four transfer settings into typed options, each looked up and checked on its own, so one
 * bad value does not affect the others. An absent key leaves its default silently; a key that is
 * found but not usable leaves the default too and adds a warning with the value used instead. The
 * as_ helpers return nullopt for an unusable entry, which is the sole signal for a warning.
 */
#include "settings/transfer_settings.h"

#include <charconv>
#include <optional>
#include <string>

#include "core/text.h"
#include "settings/settings_reader.h"

namespace {

constexpr char16_t flush_key[] = u"transfer/flush_each_chunk";
constexpr char16_t in_flight_key[] = u"transfer/chunks_in_flight";
constexpr char16_t connect_wait_key[] = u"transfer/connect_wait_seconds";
constexpr char16_t port_key[] = u"transfer/port";

// Below 1024 a port is the system's to give; 0 leaves the choice to the system.
constexpr unsigned lowest_fixed_port = 1024;

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through and the locale
// plays no part.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// What the settings library writes for a bool, and the digits some people write instead.
std::optional<bool> as_bool(const ini_entry& entry) {
    if (!entry.is_text) return std::nullopt;
    // "TRUE" becomes "true" and is accepted; "yes" gives nullopt and so a warning.
    const std::string text = lower_ascii(to_utf8(entry.text));
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::optional<unsigned> as_chunk_count(const ini_entry& entry) {
    if (!entry.is_text) return std::nullopt;
    return parse_chunks_in_flight(to_utf8(entry.text));
}

std::optional<unsigned> as_wait(const ini_entry& entry) {
    if (!entry.is_text) return std::nullopt;
    return parse_connect_wait(to_utf8(entry.text));
}

std::optional<unsigned> as_port(const ini_entry& entry) {
    if (!entry.is_text) return std::nullopt;
    const std::string text = to_utf8(entry.text);
    unsigned value = 0;
    // from_chars takes no leading space or plus sign and stops at the first non-digit: "5000x"
    // parses as 5000, but end falls short of the text's end, so it is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // 0 passes; 1 to 1023 and 70000 do not.
    if (value != 0 && (value < lowest_fixed_port || value > 65535)) return std::nullopt;
    return value;
}

}  // namespace

transfer_settings read_transfer_settings() {
    transfer_settings settings;
    // An untouched copy, so that the warnings name the real defaults.
    const transfer_options defaults;
    if (const auto found = read_setting(flush_key)) {
        if (const auto value = as_bool(found->entry))
            settings.options.flush_each_chunk = *value;
        else
            settings.warnings.push_back(
                {to_utf8(flush_key), defaults.flush_each_chunk ? "true" : "false"});
    }
    if (const auto found = read_setting(in_flight_key)) {
        if (const auto value = as_chunk_count(found->entry))
            settings.options.chunks_in_flight = *value;
        else
            settings.warnings.push_back(
                {to_utf8(in_flight_key), std::to_string(defaults.chunks_in_flight)});
    }
    if (const auto found = read_setting(connect_wait_key)) {
        if (const auto value = as_wait(found->entry))
            settings.options.connect_wait_seconds = *value;
        else
            settings.warnings.push_back(
                {to_utf8(connect_wait_key), std::to_string(defaults.connect_wait_seconds)});
    }
    if (const auto found = read_setting(port_key)) {
        if (const auto value = as_port(found->entry))
            settings.port = *value;
        else
            settings.warnings.push_back({to_utf8(port_key), "0"});
    }
    return settings;
}
