#pragma once

#include <string>
#include <vector>

// How a run of this program ended, for its exit status.
enum class cli_result { success, bad_usage, local_file, network, abandoned };

inline constexpr int exit_success = 0;
inline constexpr int exit_bad_usage = 2;  // also: an invalid start value in the settings
inline constexpr int exit_local_file =
    3;                                  // the local file cannot be opened, read, written or removed
inline constexpr int exit_network = 4;  // socket, connection or stream failure
inline constexpr int exit_interrupted_base = 128;  // + the signal: 130 for Ctrl-C

int exit_status(cli_result result, int signal_number);

// The category of a failure from the messages the run showed: a message about the local
// file makes it a file problem, any other a network problem.
cli_result result_from_messages(const std::vector<std::u16string>& messages);
bool is_local_file_message(const std::u16string& text);
