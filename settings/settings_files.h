#pragma once

#include <string>
#include <string_view>
#include <vector>

// The files the desktop program's settings library reads for halvik, first match wins: the
// user's file of the program, the user's file of the organisation, then the program's file
// under each system folder and the organisation's under each. xdg_config_home, home and
// xdg_config_dirs are the environment's values (empty when unset).
std::vector<std::string> settings_files(std::string_view xdg_config_home, std::string_view home,
                                        std::string_view xdg_config_dirs);

// The same, for this process's environment.
std::vector<std::string> settings_files();

// The user's file of the program: where a setting of this user's is written.
std::string user_settings_file();
