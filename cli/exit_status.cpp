/*
 * Turns the way a run ended into the process's exit status in two steps: result_of groups the
 * detailed endings into broader kinds, and exit_status gives each kind its number.
 */
#include "cli/exit_status.h"

cli_result result_of(run_exit exit) {
    switch (exit) {
        case run_exit::success:
            return cli_result::success;
        // The program always names a file; a run can still meet it empty.
        case run_exit::no_file_chosen:
            return cli_result::bad_usage;
        case run_exit::file_cannot_be_opened:
        case run_exit::local_file_failed:
            return cli_result::local_file;
        case run_exit::listen_failed:
        case run_exit::no_connection_socket:
        case run_exit::accept_failed:
        case run_exit::connect_failed:
        case run_exit::communication_failed:
            return cli_result::network;
        case run_exit::cancelled:
            return cli_result::abandoned;
    }
    // Reached only by a value outside the enumeration, which then counts as a network failure.
    return cli_result::network;
}

int exit_status(cli_result result, int signal_number) {
    switch (result) {
        case cli_result::success:
            return exit_success;
        case cli_result::bad_usage:
            return exit_bad_usage;
        case cli_result::local_file:
            return exit_local_file;
        case cli_result::network:
            return exit_network;
        case cli_result::abandoned:
            // The signal matters only here: SIGTERM, 15, gives 128 + 15 = 143.
            return exit_interrupted_base + signal_number;
    }
    return exit_network;
}
