#pragma once

#include <string>
#include <vector>

#include "sessions/transfer_options.h"

// The opt-in speed modes as the settings give them: transfer/flush_each_chunk (true or
// false) and transfer/chunks_in_flight (1 to chunks_in_flight_limit). A value that is not
// one of these leaves its default, so an unusable setting never makes a run faster than the
// user asked for; its key is named in invalid_keys.
struct transfer_settings {
    transfer_options options;
    std::vector<std::string> invalid_keys;
};

transfer_settings read_transfer_settings();
