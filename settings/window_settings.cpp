#include "settings/window_settings.h"

#include <optional>

#include "core/text.h"
#include "settings/settings_reader.h"

namespace {

constexpr char16_t keyboard_key[] = u"window/keyboard";

// What the settings library writes for a bool, in any letter case, and the digits some
// people write instead: the same values as the [transfer] switches take.
std::optional<bool> as_bool(const ini_entry& entry) {
    if (!entry.is_text) return std::nullopt;
    std::string text = to_utf8(entry.text);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace

window_settings read_window_settings() {
    window_settings settings;
    if (const auto found = read_setting(keyboard_key)) {
        if (const auto value = as_bool(found->entry))
            settings.keyboard = *value;
        else
            settings.warnings.push_back({to_utf8(keyboard_key), "false"});
    }
    return settings;
}
