#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sessions/stream_break.h"

// Where the transfer stood when its stream broke off.
struct transfer_so_far {
    bool size_agreed = false;  // the header was acknowledged
    std::uint64_t done = 0;    // acknowledged at a sender, written at a receiver
    std::uint64_t total = 0;   // the file's size, as far as it is known
};

// The line that says what happened, for the side that ran the stream: what the other side did
// to the connection and how far the file had got, or what the system said about the local
// file (named as file). no_answer_seconds: how long a connection may go unanswered.
std::string stream_break_line(bool receiving, const stream_break& why,
                              const transfer_so_far& so_far, std::string_view file,
                              unsigned no_answer_seconds);
