#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The keystream start value is a setting of the desktop program, kept by its settings
// library in INI files. This program has no Qt, so it reads the one key itself, from the
// same files and in the same order.

inline constexpr char start_value_invalid_message[] =
    "началната стойност на ключовия поток в настройките е невалидна";

// The files that may hold the setting, first match wins: the user's file of the program,
// the user's file of the organisation, then the same two under each system folder.
// xdg_config_home and xdg_config_dirs are the environment's values (empty when unset).
std::vector<std::string> settings_files(std::string_view xdg_config_home, std::string_view home,
                                        std::string_view xdg_config_dirs);

// The value of key in [section] of an INI text, decoded as the settings library decodes it
// (quotes, escapes, a ';' comment); empty when the key is not there. A later entry wins.
std::optional<std::string> ini_value(std::string_view text, std::string_view section,
                                     std::string_view key);

enum class start_value_setting { absent, in_force, invalid };

// Reads the setting from the environment's files and, when it holds a valid value, puts
// that value in force for the keystream.
start_value_setting load_start_value_setting();
