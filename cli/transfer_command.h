#pragma once

#include "cli/options.h"

// halvik-cli receive FILE and halvik-cli send FILE: one run, as the dialogs' OK makes it.
// standard_output_error: whether standard output could be written to as the program started
// (0, else the errno value). Returns the exit status.
int transfer_command(const cli_options& options, int standard_output_error);
