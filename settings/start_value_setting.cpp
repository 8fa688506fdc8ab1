/*
 * Reads one setting, parses it as a start value and puts it in force only after the parser has
 * accepted it.
 */
#include "settings/start_value_setting.h"

#include "core/keystream.h"
#include "core/text.h"
#include "settings/settings_reader.h"

loaded_start_value load_start_value_setting() {
    const std::optional<found_setting> found = read_setting(u"keystream/start_value");
    if (!found) return {};
    using state = loaded_start_value::state;
    if (!found->entry.is_text) return {state::invalid, found->file};
    const parsed_start_value parsed = parse_start_value(to_utf8(found->entry.text));
    // The path goes back too, so a caller can name the file.
    if (!parsed.value) return {state::invalid, found->file};
    put_start_value_in_force(*parsed.value);
    return {state::in_force, found->file};
}
