#pragma once

#include "sessions/run_exit.h"

// How a run of this program ended, for its exit status.
enum class cli_result { success, bad_usage, local_file, network, abandoned };

inline constexpr int exit_success = 0;
inline constexpr int exit_bad_usage = 2;  // also: an invalid start value in the settings
inline constexpr int exit_local_file =
    3;                                  // the local file cannot be opened, read, written or removed
inline constexpr int exit_network = 4;  // socket, connection or stream failure
inline constexpr int exit_interrupted_base = 128;  // + the signal: 130 for Ctrl-C

int exit_status(cli_result result, int signal_number);

// What the exit a run took means for the user.
cli_result result_of(run_exit exit);
