#include "settings/ini_text.h"

#include <map>

#include "core/text.h"
#include "settings/ini_utf8.h"

namespace {

constexpr std::size_t none = std::string_view::npos;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Between lines only these count as blank; a form feed or vertical tab starts a line.
bool is_line_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_special(char c) {
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// start and length leave out the line end or ';' that closed the line, but the piece may still
// hold trailing blanks, and line ends inside quotes or after a backslash.
struct ini_line {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t equals = none;  // offset in the whole text
};

// One logical line: a quoted part and a backslash carry it over line ends, and an unquoted
// ';' ends it (a line that starts with one is skipped whole).
bool next_line(std::string_view data, std::size_t& position, ini_line& line) {
    bool in_quotes = false;
    line.equals = none;
    std::size_t start = position;
    while (start < data.size() && is_line_space(data[start])) ++start;
    std::size_t i = start;
    while (i < data.size()) {
        const char c = data[i];
        ++i;
        if (!is_special(c)) continue;
        if (c == '=') {
            // Only the first unquoted '=' parts name from value, so "a=b=c" has the name a and the
            // value b=c.
            if (!in_quotes && line.equals == none) line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!in_quotes) {
                // The line end stays unread: the next call skips it as a leading blank, and the
                // length leaves it out.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The character after a backslash is passed over unseen, so an escaped quote does not
            // toggle in_quotes and an escaped ';' does not end the line. A CR LF or LF CR pair
            // counts as one line end.
            if (i < data.size()) {
                const char escaped = data[i++];
                if (i < data.size()) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) ++i;
                }
            }
        } else if (c == '"') {
            in_quotes = !in_quotes;
        } else if (i == start + 1) {  // ';' opening the line: a comment
            while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
            while (i < data.size() && is_line_space(data[i])) ++i;
            start = i;
        } else if (!in_quotes) {
            // An unquoted ';' is left for the next call, which finds it opening a line and skips
            // the comment: "a=1;note" yields "a=1" and then whatever follows the note.
            --i;
            break;
        }
    }
    position = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

bool is_ascii_space(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The digits after '%' as the library reads them: blanks around, a '+' and a "0x" allowed.
std::optional<char16_t> escape_number(std::u16string_view digits) {
    while (!digits.empty() && is_ascii_space(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && is_ascii_space(digits.back())) digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char16_t c : digits) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<char16_t>(value);
}

// A key or section name: %XX and %UXXXX stand for one character, '\' for '/'.
std::u16string unescaped_name(std::string_view raw) {
    const std::u16string decoded = ini_from_utf8(raw);
    std::u16string result;
    std::size_t i = 0;
    while (i < decoded.size()) {
        const char16_t c = decoded[i];
        if (c == '\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != '%' || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        std::size_t digits = 2;
        std::size_t first = i + 1;
        if (decoded[first] == 'U') {
            ++first;
            digits = 4;
        }
        const std::optional<char16_t> number =
            first + digits > decoded.size()
                ? std::nullopt
                : escape_number(std::u16string_view(decoded).substr(first, digits));
        if (!number) {
            result += u'%';
            ++i;
            continue;
        }
        result += *number;
        i = first + digits;
    }
    return result;
}

// Text up to limit stays, since an escape or a quoted part ended there. For a value written as a,
// blank, \n, blank, blank the limit is 3, so the last two blanks go and the one after a stays.
void chop_trailing_blanks(std::u16string& text, std::size_t limit) {
    while (text.size() > limit && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

struct decoded_value {
    bool is_list = false;
    std::u16string text;
};

// Quotes group (and keep blanks), backslash escapes, an unquoted ',' makes a list.
decoded_value decode_value(std::string_view raw) {
    decoded_value result;
    std::u16string& text = result.text;
    bool in_quotes = false;
    bool quoted = false;
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    };
    skip_blanks();
    std::size_t chop_limit = 0;
    // A value that ends inside an escape keeps its trailing blanks.
    bool chop = true;
    ini_value_decoder decoder;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            if (i >= raw.size()) {
                chop = false;
                break;
            }
            const char e = raw[i++];
            static constexpr char simple[][2] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& [name, value] : simple) {
                if (e == name) {
                    text += static_cast<char16_t>(value);
                    done = true;
                    break;
                }
            }
            if (done) {
                chop_limit = text.size();
                continue;
            }
            if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool hex = e == 'x';
                if (hex &&
                    (i >= raw.size() || hex_digit_value(static_cast<unsigned char>(raw[i])) < 0)) {
                    if (i >= raw.size()) {
                        chop = false;
                        break;
                    }
                    chop_limit = text.size();
                    continue;
                }
                char16_t value = hex ? 0 : static_cast<char16_t>(e - '0');
                while (i < raw.size()) {
                    const int digit = hex ? hex_digit_value(static_cast<unsigned char>(raw[i]))
                                          : (raw[i] >= '0' && raw[i] <= '7' ? raw[i] - '0' : -1);
                    if (digit < 0) break;
                    value = static_cast<char16_t>((value << (hex ? 4 : 3)) + digit);
                    ++i;
                }
                text += value;
                if (i >= raw.size()) {
                    chop = false;
                    break;
                }
                chop_limit = text.size();
                continue;
            }
            // An escaped line end continues the value; any other escaped character is dropped.
            if ((e == '\n' || e == '\r') && i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') &&
                raw[i] != e)
                ++i;
            chop_limit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            in_quotes = !in_quotes;
            if (!in_quotes) {
                skip_blanks();
                chop_limit = text.size();
            }
            continue;
        }
        if (c == ',' && !in_quotes) {
            // Only whether it is a list matters here: a list holds no setting of ours.
            result.is_list = true;
            ++i;
            text.clear();
            quoted = false;
            skip_blanks();
            chop_limit = 0;
            continue;
        }
        std::size_t end = i + 1;
        while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',') ++end;
        decoder.add(raw.substr(i, end - i), text);
        i = end;
    }
    if (chop && !quoted) chop_trailing_blanks(text, chop_limit);
    return result;
}

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// How many arguments "@Rect(1 2 3 4)" and its kin hold, split at blanks.
std::size_t argument_count(std::u16string_view text, std::size_t open) {
    std::size_t count = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i)
        if (text[i] == ')' || text[i] == ' ') ++count;
    return count;
}

// The typed forms the library writes for values that are not plain texts.
ini_entry entry_of(std::u16string text) {
    const std::u16string_view s = text;
    if (starts_with(s, u"@")) {
        if (ends_with(s, u")")) {
            if (starts_with(s, u"@ByteArray(")) {
                std::string bytes;
                for (const char16_t c : s.substr(11, s.size() - 12))
                    bytes += c < 0x100 ? static_cast<char>(c) : '?';
                return {true, ini_from_utf8(bytes)};
            }
            if (starts_with(s, u"@String("))
                return {true, std::u16string(s.substr(8, s.size() - 9))};
            if (starts_with(s, u"@Variant(") || starts_with(s, u"@DateTime(")) return {false, {}};
            if (starts_with(s, u"@Rect(") && argument_count(s, 5) == 4) return {false, {}};
            if ((starts_with(s, u"@Size(") || starts_with(s, u"@Point(")) &&
                argument_count(s, s[2] == 'i' ? 5 : 6) == 2)
                return {false, {}};
            if (s == u"@Invalid()") return {false, {}};
        }
        if (starts_with(s, u"@@")) return {true, std::u16string(s.substr(1))};
    }
    return {true, std::move(text)};
}

std::u16string section_name(std::string_view header) {
    const std::size_t close = header.find(']');
    const std::string_view name = trimmed(header.substr(1, close == none ? none : close - 1));
    const auto equals_ignoring_case = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
            if (x != b[i]) return false;
        }
        return true;
    };
    if (equals_ignoring_case(name, "general")) return {};
    if (equals_ignoring_case(name, "%general")) return ini_from_utf8(name.substr(1)) + u'/';
    return unescaped_name(name) + u'/';
}

// The last entry for key in the text of one section.
std::optional<ini_entry> last_entry(const std::u16string& section, std::string_view text,
                                    std::u16string_view key) {
    std::optional<ini_entry> found;
    std::size_t position = 0;
    ini_line line;
    while (next_line(text, position, line)) {
        if (line.equals == none) continue;
        const std::string_view name = trimmed(text.substr(line.start, line.equals - line.start));
        if (section + unescaped_name(name) != key) continue;
        const decoded_value value =
            decode_value(text.substr(line.equals + 1, line.start + line.length - line.equals - 1));
        found = value.is_list ? ini_entry{false, {}} : entry_of(value.text);
    }
    return found;
}

}  // namespace

std::optional<ini_entry> ini_lookup(std::string_view data, std::u16string_view key) {
    std::size_t position = data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;

    // The text of each section, the parts of a repeated one joined in order.
    std::map<std::u16string, std::string> sections;
    std::u16string current;
    std::size_t current_start = 0;
    const auto close_section = [&](std::size_t end) {
        std::string& text = sections[current];
        if (!text.empty()) text += '\n';
        text += data.substr(current_start, end - current_start);
    };
    ini_line line;
    while (next_line(data, position, line)) {
        if (data[line.start] != '[') continue;
        close_section(line.start);
        current = section_name(data.substr(line.start, line.length));
        current_start = position;
    }
    close_section(data.size());

    // Each section's last entry for the key. Which section the library searches depends on
    // what it has parsed before: on its own, only the section that sorts last at or before the
    // key (not the general one); after other keys, others too, the one parsed last winning.
    std::map<std::u16string, ini_entry> entries;
    for (const auto& [name, text] : sections)
        if (starts_with(key, name))
            if (auto entry = last_entry(name, text, key)) entries[name] = std::move(*entry);
    if (entries.empty()) return std::nullopt;

    std::optional<ini_entry> searched;
    if (key.find(u'/') == std::u16string_view::npos) {
        if (const auto entry = entries.find(u""); entry != entries.end()) searched = entry->second;
    } else if (auto section = sections.upper_bound(std::u16string(key));
               section != sections.begin() && !(--section)->first.empty()) {
        if (const auto entry = entries.find(section->first); entry != entries.end())
            searched = entry->second;
    }
    // Where the sections disagree, what the library reads is an accident of its past: the
    // value is refused rather than guessed.
    for (const auto& [name, entry] : entries)
        if (!searched || entry.is_text != searched->is_text || entry.text != searched->text)
            return ini_entry{false, {}, true};
    return searched;
}
