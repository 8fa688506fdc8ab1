/*
 * Makes a random start value, stores it in the user's settings file if asked to, and prints it.
 * The value is printed last, so on every failure above it standard output gets nothing and the
 * reason goes to standard error.
 */
#include "cli/new_start_value_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/program_lines.h"
#include "core/keystream.h"
#include "platform/readable_file.h"
#include "settings/settings_files.h"
#include "settings/start_value_file.h"
#include "texts/cli_texts.h"

int new_start_value_command(const cli_options& options) {
    const std::optional<keystream_words> value = random_start_value();
    if (!value) {
        say(cli_texts::no_random_bytes);
        return exit_local_file;
    }
    const std::string text = format_start_value(*value);
    if (options.write) {
        // The other machine keeps the value it has: a new one here would part the two.
        if (!options.force)
            if (const auto held = file_with_other_private_start_value(*value)) {
                say(cli_texts::about_file(*held, cli_texts::other_private_start_value));
                // Counts as bad usage because --force would let the same line through; nothing has
                // been written yet.
                return exit_bad_usage;
            }
        const std::string path = user_settings_file();
        const start_value_write written = write_start_value(path, text);
        switch (written.result) {
            case start_value_written::written:
                say(cli_texts::start_value_written_to(path));
                break;
            case start_value_written::file_error:
                say(cli_texts::about_file(path, system_error_text(written.error)));
                return exit_local_file;
            case start_value_written::not_read_back:
                say(cli_texts::about_file(path, cli_texts::start_value_not_read_back));
                return exit_local_file;
        }
    }
    // With --write this is reached only after a successful write, so a script reading the value
    // gets the one that was stored.
    std::printf("%s\n", text.c_str());
    return exit_success;
}
