/*
 * Finds the start value in the first settings file that has one and puts it in force.
 * load_start_value_setting() gets the candidate paths from settings_files() in order of
 * precedence, reads them one by one and asks ini_value() for the key, which passes the raw text
 * after the '=' to decode_value(). The result tells three cases apart: no file has the key, the
 * value found doesn't parse, or it is now in force.
 */
#include "cli/start_value_setting.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/keystream.h"

namespace {

constexpr std::string_view organisation = "Local AppWizard-Generated Applications";
constexpr std::string_view application = "halvik";

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Negative for no digit, which is what ends the \x loop in decode_value().
    return -1;
}

// Writes one to three bytes, enough for codes up to 0xFFFF, and the caller masks to that range.
// 0x416 gives 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Quotes group, a backslash escapes, an unquoted ';' starts a comment, unquoted white space
// at the ends is dropped. An unquoted ',' makes the value a list, which is no text at all;
// nullopt stands for that.
std::optional<std::string> decode_value(std::string_view raw) {
    std::string value;
    bool quoted = false;
    std::size_t kept = 0;  // length of value up to its last quoted or non-blank character
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            kept = value.size();
            continue;
        }
        if (!quoted && c == ';') break;
        if (!quoted && c == ',') return std::nullopt;
        // Escapes work inside and outside quotes, so even an unquoted \; or \, is plain text. A
        // backslash that ends the text is an ordinary character.
        if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            switch (e) {
                case 'a':
                    value += '\a';
                    break;
                case 'b':
                    value += '\b';
                    break;
                case 'f':
                    value += '\f';
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'v':
                    value += '\v';
                    break;
                case 'x': {
                    unsigned code = 0;
                    // Takes as many hex digits as follow, not just two: \x41 is A, but \x41b is
                    // the one code 0x41B.
                    while (i + 1 < raw.size() && hex_digit(raw[i + 1]) >= 0)
                        code = (code << 4) | static_cast<unsigned>(hex_digit(raw[++i]));
                    append_utf8(value, code & 0xFFFF);
                    break;
                }
                default:
                    value += e;
                    break;
            }
            kept = value.size();
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!value.empty()) value += c;  // leading blanks are dropped
            continue;
        }
        value += c;
        kept = value.size();
    }
    // Cuts unquoted blanks at the end: for ab followed by two blanks and a comment, value holds
    // four characters but kept is 2. Quoted blanks moved kept along, so they stay.
    value.resize(kept);
    return value;
}

}  // namespace

std::vector<std::string> settings_files(std::string_view xdg_config_home, std::string_view home,
                                        std::string_view xdg_config_dirs) {
    std::vector<std::string> user_folders;
    // HOME is only a fallback; with both empty no user file is looked for.
    if (!xdg_config_home.empty()) {
        user_folders.emplace_back(xdg_config_home);
    } else if (!home.empty()) {
        user_folders.push_back(std::string(home) + "/.config");
    }

    std::vector<std::string> system_folders;
    std::string_view dirs = xdg_config_dirs.empty() ? "/etc/xdg" : xdg_config_dirs;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty()) system_folders.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }

    const std::string org(organisation), app(application);
    std::vector<std::string> files;
    // User folders come before system ones, and within each group the application's own files
    // before the organisation-wide ones. With system folders a and b the order is a/org/app.conf,
    // b/org/app.conf, a/org.conf, b/org.conf.
    for (const auto* folders : {&user_folders, &system_folders}) {
        for (const std::string& folder : *folders)
            files.push_back(folder + "/" + org + "/" + app + ".conf");
        for (const std::string& folder : *folders) files.push_back(folder + "/" + org + ".conf");
    }
    return files;
}

std::optional<std::string> ini_value(std::string_view text, std::string_view section,
                                     std::string_view key) {
    std::optional<std::string> found;
    std::string_view current;
    bool list = false;
    while (!text.empty()) {
        // Either character ends a line, so \r\n leaves an empty line between, which is skipped.
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            current = trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || current != section) continue;
        if (trim(line.substr(0, equals)) != key) continue;
        // There is no early return: the last entry for the key wins, and list follows it, so a
        // later plain value undoes an earlier list.
        found = decode_value(line.substr(equals + 1));
        list = !found;
    }
    // A list is present but holds no text; as text it reads empty, which no value parses.
    if (list) return std::string();
    return found;
}

start_value_setting load_start_value_setting() {
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    for (const std::string& path :
         settings_files(env("XDG_CONFIG_HOME"), env("HOME"), env("XDG_CONFIG_DIRS"))) {
        std::ifstream in(path, std::ios::binary);
        // A file that can't be opened is passed over like one without the key.
        if (!in) continue;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::optional<std::string> value = ini_value(text, "keystream", "start_value");
        if (!value) continue;
        const parsed_start_value parsed = parse_start_value(*value);
        // A bad value ends the search: later files aren't tried, so a broken user setting isn't
        // silently replaced by a system one.
        if (!parsed.value) return start_value_setting::invalid;
        put_start_value_in_force(*parsed.value);
        return start_value_setting::in_force;
    }
    return start_value_setting::absent;
}
