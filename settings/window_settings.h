#pragma once

#include "settings/setting_warning.h"

// The windows' opt-in settings: window/keyboard (true or false, default false) makes the
// labels that act on a click reachable from the keyboard. A value that is not one of these
// leaves the default; it is named in warnings, with the default.
struct window_settings {
    bool keyboard = false;
    setting_warnings warnings;
};

window_settings read_window_settings();
