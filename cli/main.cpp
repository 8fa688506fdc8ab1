// halvik-cli: one file from a terminal, with the dialogs' own run of OK.
// Command line (options.cpp, by the table in option_table.cpp) -> the command it names.
// transfer_command.cpp: settings, with their warnings (settings_warnings.cpp) -> the local
// file checked (local_file_checks.cpp) -> own socket and number -> the other side's number,
// asked (prompts.cpp) unless given -> run_receive / run_send (sessions/) through a
// terminal_view -> exit status from how the run ended, and why it failed.
// new_start_value_command.cpp: a new start value, stored with --write.

#include <unistd.h>
#ifdef __GLIBC__
#include <libintl.h>
#endif
#include <clocale>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/new_start_value_command.h"
#include "cli/options.h"
#include "cli/program_lines.h"
#include "cli/transfer_command.h"
#include "platform/path_checks.h"
#include "platform/terminal.h"
#include "texts/cli_help_text.h"

int main(int argc, char** argv) {
    // Before anything is opened.
    const int standard_output_error = descriptor_write_error(STDOUT_FILENO);
    fill_closed_standard_descriptors();
    // The system's reasons (why a file cannot be read) in the user's language, in UTF-8 as
    // every other line, whatever the locale's character set.
    std::setlocale(LC_MESSAGES, "");
#ifdef __GLIBC__
    bind_textdomain_codeset("libc", "UTF-8");
#endif
    const parsed_options parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) return usage_error(parsed.error);
    const cli_options& options = *parsed.options;
    switch (options.command) {
        case cli_command::help:
            put(cli_texts::help_text, stdout);
            return exit_success;
        case cli_command::version:
            put(cli_texts::version_text, stdout);
            return exit_success;
        case cli_command::new_start_value:
            return new_start_value_command(options);
        case cli_command::receive:
        case cli_command::send:
            return transfer_command(options, standard_output_error);
    }
    return exit_success;
}
