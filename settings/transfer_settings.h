#pragma once

#include "sessions/transfer_options.h"
#include "settings/setting_warning.h"

// The opt-in modes as the settings give them: transfer/flush_each_chunk (true or false),
// transfer/chunks_in_flight (1 to chunks_in_flight_limit), transfer/connect_wait_seconds
// (0 to connect_wait_limit) and transfer/port (0, or 1024 to 65535). A value that is not one
// of these leaves its default, so an unusable setting never makes a run faster than the user
// asked for, nor pins a port the user did not mean; it is named in warnings, with the default.
struct transfer_settings {
    transfer_options options;
    // The port every own socket binds, so that the own number stays the same after every
    // attempt; 0: a port the system chooses, each time another.
    unsigned port = 0;
    setting_warnings warnings;
};

transfer_settings read_transfer_settings();
