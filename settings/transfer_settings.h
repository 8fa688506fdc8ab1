#pragma once

#include "sessions/transfer_options.h"
#include "settings/setting_warning.h"

// The opt-in speed modes as the settings give them: transfer/flush_each_chunk (true or
// false) and transfer/chunks_in_flight (1 to chunks_in_flight_limit). A value that is not
// one of these leaves its default, so an unusable setting never makes a run faster than the
// user asked for; it is named in warnings, with the default.
struct transfer_settings {
    transfer_options options;
    setting_warnings warnings;
};

transfer_settings read_transfer_settings();
