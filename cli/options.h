#pragma once

#include <optional>
#include <string>
#include <vector>

// What one command line asks for.
enum class cli_command { receive, send, new_start_value, help, version };

struct cli_options {
    cli_command command = cli_command::help;
    std::string file;                        // as given, in the system's encoding
    std::optional<std::string> peer_number;  // --from / --to; asked on stdin when absent
    unsigned port = 0;                       // --port; 0: the system chooses
    bool verbose = false;
    bool write = false;  // new-start-value --write: store the value in the settings file
};

struct parsed_options {
    std::optional<cli_options> options;
    std::string error;  // why the command line is unusable, when options is empty
};

parsed_options parse_options(const std::vector<std::string>& arguments);
