#pragma once

#include "cli/options.h"

// halvik-cli new-start-value [--write [--force]]: a new random start value on standard output,
// with --write also stored in the user's settings file. Returns the exit status.
int new_start_value_command(const cli_options& options);
