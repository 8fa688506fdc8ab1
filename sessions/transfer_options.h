#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The user's opt-in speed modes. The defaults are the plain lock-step transfer with the file
// flushed to the disk after every chunk; the dialogs fill these from the settings, halvik-cli
// from the settings and its options.
struct transfer_options {
    // transfer/flush_each_chunk: false only starts each chunk's write-out, and makes the file
    // durable once, before it is put in place.
    bool flush_each_chunk = true;
    // transfer/chunks_in_flight: how many chunks the sender may send before their
    // acknowledgements have arrived (1 .. chunks_in_flight_limit).
    unsigned chunks_in_flight = 1;
    // transfer/connect_wait_seconds, halvik-cli send --wait: for how long a sender whose
    // connect was refused (the receiver not waiting yet) tries again from the same number;
    // 0 gives up at the first refusal.
    unsigned connect_wait_seconds = 0;
};

inline constexpr unsigned chunks_in_flight_limit = 1024;
inline constexpr unsigned connect_wait_limit = 3600;

// A count of chunks in flight as a setting or an option writes it: decimal digits alone,
// 1 .. chunks_in_flight_limit.
inline std::optional<unsigned> parse_chunks_in_flight(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > chunks_in_flight_limit)
        return std::nullopt;
    return value;
}

// Seconds of trying to connect as a setting or an option writes them: decimal digits alone,
// 0 .. connect_wait_limit.
inline std::optional<unsigned> parse_connect_wait(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > connect_wait_limit)
        return std::nullopt;
    return value;
}
