#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/transfer_options.h"

// The file operand that stands for standard output (receive).
inline constexpr std::string_view standard_output_name = "-";

// What one command line asks for.
enum class cli_command { receive, send, new_start_value, help, version };

struct cli_options {
    cli_command command = cli_command::help;
    std::string file;                        // as given, in the system's encoding
    std::optional<std::string> peer_number;  // --from / --to; asked on stdin when absent
    std::optional<unsigned> port;            // --port; 0: the system chooses
    bool verbose = false;
    bool write = false;  // new-start-value --write: store the value in the settings file
    bool force = false;  // new-start-value --write --force: even over another private value
    std::optional<unsigned> chunks_in_flight;  // --in-flight (send)
    std::optional<unsigned> connect_wait;      // --wait (send): seconds of trying to connect
    bool flush_at_end = false;                 // --flush-at-end (receive)
};

struct parsed_options {
    std::optional<cli_options> options;
    std::string error;  // why the command line is unusable, when options is empty
};

parsed_options parse_options(const std::vector<std::string>& arguments);

// The speed modes the command line asks for, over those the settings gave.
transfer_options with_command_line(transfer_options from_settings, const cli_options& options);
