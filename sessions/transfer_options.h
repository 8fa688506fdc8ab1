#pragma once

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
};

inline constexpr unsigned chunks_in_flight_limit = 1024;
