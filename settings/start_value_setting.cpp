/*
 * Looks up the stored start value and puts it in force only if it is unambiguous text that the
 * parser accepts.
 */
#include "settings/start_value_setting.h"

#include "core/text.h"
#include "settings/settings_reader.h"

loaded_start_value load_start_value_setting() {
    const std::optional<found_setting> found = read_setting(u"keystream/start_value");
    if (!found) return {};
    loaded_start_value loaded;
    loaded.file = found->file;
    // Set before the checks, so each early return below reports a refusal.
    loaded.result = loaded_start_value::state::invalid;
    if (found->entry.unsure) {
        loaded.why = loaded_start_value::refusal::unsure;
        return loaded;
    }
    if (!found->entry.is_text) {
        loaded.why = loaded_start_value::refusal::no_text;
        return loaded;
    }
    loaded.parsed = parse_start_value(to_utf8(found->entry.text));
    // why keeps its default, parser, and parsed carries the error.
    if (!loaded.parsed.value) return loaded;
    put_start_value_in_force(*loaded.parsed.value);
    loaded.result = loaded_start_value::state::in_force;
    return loaded;
}
