/*
 * Writes the program's texts by their length, needing no terminating zero, and puts the program's
 * name before its lines on standard error.
 */
#include "cli/program_lines.h"

#include "cli/exit_status.h"
#include "texts/cli_texts.h"

void put(std::string_view text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void say(std::string_view line) {
    put(cli_texts::joined({cli_texts::program_name, ": ", line, "\n"}), stderr);
}

int usage_error(std::string_view why) {
    put(cli_texts::joined({cli_texts::program_name, ": ", why, "\n", cli_texts::usage_hint, "\n"}),
        stderr);
    return exit_bad_usage;
}
