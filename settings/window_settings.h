#pragma once

#include <string>
#include <vector>

// The windows' opt-in settings: window/keyboard (true or false, default false) makes the
// labels that act on a click reachable from the keyboard. A value that is not one of these
// leaves the default; its key is named in invalid_keys.
struct window_settings {
    bool keyboard = false;
    std::vector<std::string> invalid_keys;
};

window_settings read_window_settings();
