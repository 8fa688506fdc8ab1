#pragma once

#include <string>
#include <vector>

// A setting that holds no usable value, and what the program uses in its place. Each reader
// of settings adds its own to a list; halvik-cli says each on standard error, the windows
// show them all in one box at start.
struct setting_warning {
    std::string key;         // "section/name"
    std::string value_used;  // as the setting would be written, e.g. "1" or "true"
};

using setting_warnings = std::vector<setting_warning>;
