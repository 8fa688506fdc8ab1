/*
 * Looks a key up in one settings file after another with ini_lookup and returns the first hit with
 * its path.
 */
#include "settings/settings_reader.h"

#include "platform/readable_file.h"
#include "settings/settings_files.h"

std::optional<found_setting> read_setting(const std::vector<std::string>& files,
                                          std::u16string_view key) {
    for (const std::string& path : files) {
        const std::optional<std::string> text = read_whole_file(path);
        if (!text) continue;
        // An entry that is no text also ends the search.
        if (auto entry = ini_lookup(*text, key)) return found_setting{path, std::move(*entry)};
    }
    return std::nullopt;
}

std::optional<found_setting> read_setting(std::u16string_view key) {
    return read_setting(settings_files(), key);
}
