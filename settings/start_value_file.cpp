/*
 * Makes a random start value, finds a different private one already in force, and stores a value
 * in a settings file. Storing edits the text line by line in memory. The line helpers decide which
 * lines go and where the entry is put, but ini_lookup has the last word on whether the result
 * gives the value, before anything is written.
 */
#include "settings/start_value_file.h"

#include "core/text.h"
#include "platform/private_file.h"
#include "platform/readable_file.h"
#include "platform/system_random.h"
#include "settings/ini_text.h"
#include "settings/settings_reader.h"

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The '\r' is dropped so that "[keystream]\r" from a file with CRLF line ends still counts as
    // the header.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The settings library drops a byte-order mark that a name starts with.
std::string_view without_byte_order_mark(std::string_view name) {
    if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
    return name;
}

bool is_keystream_header(std::string_view line) {
    const std::string_view content = trim(line);
    return content.size() >= 2 && content.front() == '[' && content.back() == ']' &&
           without_byte_order_mark(content.substr(1, content.size() - 2)) == "keystream";
}

bool is_start_value_line(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos &&
           without_byte_order_mark(trim(line.substr(0, equals))) == "start_value";
}

}  // namespace

std::optional<keystream_words> random_start_value() {
    for (;;) {
        unsigned char bytes[32];
        if (!system_random(bytes, sizeof bytes)) return std::nullopt;
        keystream_words words{};
        // Least significant byte first: bytes[5] lands in words[1], shifted by 8.
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
        // Position 255 is always clear, so one draw in two would be refused for it alone.
        words[7] &= 0x7FFFFFFFu;
        // The round trip through text applies the same parser as reading the setting back; a
        // refused draw is thrown away whole and made again.
        const parsed_start_value parsed = parse_start_value(format_start_value(words));
        if (parsed.value) return parsed.value;
    }
}

std::optional<std::string> file_with_other_private_start_value(const keystream_words& value) {
    const std::optional<found_setting> found = read_setting(u"keystream/start_value");
    if (!found || !found->entry.is_text) return std::nullopt;
    const parsed_start_value held = parse_start_value(to_utf8(found->entry.text));
    // The built-in value is not private, and an equal one loses nothing when it is stored again.
    if (!held.value || *held.value == default_start_value() || *held.value == value)
        return std::nullopt;
    return found->file;
}

std::string with_start_value(std::string_view text, std::string_view value) {
    std::string result;
    bool in_keystream = false;
    bool placed = false;
    const std::string entry = "start_value=" + std::string(value);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        result = "\xEF\xBB\xBF";
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view content = trim(line);
        // Only a line that opens with '[' changes the section, so other lines keep the state of
        // the last header above them.
        if (!content.empty() && content.front() == '[') in_keystream = is_keystream_header(line);
        // Skipped even once the entry is placed, so duplicates in a repeated [keystream] section
        // go too.
        if (in_keystream && is_start_value_line(line)) continue;
        result += line;
        result += '\n';
        // The entry goes right under the first header; a later [keystream] keeps its other lines
        // but gets no second entry.
        if (in_keystream && !placed && is_keystream_header(line)) {
            result += entry + '\n';
            placed = true;
        }
    }
    if (!placed) {
        // A blank line sets the new section apart.
        if (!result.empty()) result += result.back() == '\n' ? "\n" : "\n\n";
        result += "[keystream]\n" + entry + '\n';
    }
    return result;
}

start_value_write write_start_value(const std::string& path, std::string_view value) {
    const std::string text = with_start_value(read_whole_file(path).value_or(""), value);
    // Checked on the text in memory, so a refusal leaves the file as it was.
    const auto read_back = ini_lookup(text, u"keystream/start_value");
    if (!read_back || !read_back->is_text || to_utf8(read_back->text) != value)
        return {start_value_written::not_read_back, 0};
    if (const int error = write_private_file(path, text))
        return {start_value_written::file_error, error};
    return {};
}
