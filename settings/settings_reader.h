#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

// One setting of halvik, read the way its settings library reads it, so that the windows and
// halvik-cli cannot disagree about a value.
struct found_setting {
    std::string file;  // the file that holds it
    ini_entry entry;
};

// The first of files that holds key ("section/name"); a file that cannot be read is passed
// over, as the library does.
std::optional<found_setting> read_setting(const std::vector<std::string>& files,
                                          std::u16string_view key);
// The same over the files of this process's environment.
std::optional<found_setting> read_setting(std::u16string_view key);
