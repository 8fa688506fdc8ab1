/*
 * Puts on standard error what the loaded settings give cause to say: a refused start value, a
 * private one that others can read, and each speed setting that was unusable. The first two read
 * the same loaded_start_value; nothing here changes a setting or ends the run.
 */
#include "cli/settings_warnings.h"

#include <cstdio>
#include <string>

#include "cli/program_lines.h"
#include "core/keystream.h"
#include "core/text.h"
#include "platform/private_file.h"
#include "texts/cli_texts.h"
#include "texts/texts.h"

namespace {

// Why the setting's start value cannot be used.
std::string start_value_refusal(const loaded_start_value& loaded) {
    using refusal = loaded_start_value::refusal;
    // These two refusals are answered before the parse result is looked at; parsed.error decides
    // only among the rest.
    if (loaded.why == refusal::no_text) return std::string(cli_texts::start_value_no_text);
    if (loaded.why == refusal::unsure) return std::string(cli_texts::start_value_unsure);
    switch (loaded.parsed.error) {
        case start_value_error::not_64_hex_digits:
            break;
        case start_value_error::position_255_set:
            return std::string(cli_texts::start_value_position_255);
        case start_value_error::degenerate:
            return std::string(cli_texts::start_value_degenerate);
        case start_value_error::short_cycle:
            return cli_texts::start_value_repeats(loaded.parsed.repeat_bytes);
    }
    return std::string(cli_texts::start_value_not_64_digits);
}

}  // namespace

void say_start_value_refused(const loaded_start_value& loaded) {
    std::fprintf(stderr, "%s\n", to_utf8(messages::start_value_invalid).c_str());
    say(cli_texts::about_file(loaded.file, start_value_refusal(loaded)));
}

void warn_if_exposed(const loaded_start_value& loaded) {
    if (loaded.result != loaded_start_value::state::in_force) return;
    // This compares the value now in force, not the one in loaded, so the setting must have been
    // applied before the call. The default itself is no secret to warn about.
    if (start_value_in_force() == default_start_value()) return;
    if (!readable_by_others(loaded.file)) return;
    say(cli_texts::settings_file_exposed(loaded.file));
}

void warn_about(const transfer_settings& settings) {
    for (const setting_warning& warning : settings.warnings)
        say(cli_texts::invalid_setting(warning.key));
}
