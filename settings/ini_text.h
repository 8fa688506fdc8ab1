#pragma once

#include <optional>
#include <string>
#include <string_view>

// One entry of a settings file, decoded the way the desktop program's settings library
// decodes it. Only a text can hold a setting of ours; a list, a rectangle or a serialised
// value is there but is no text, and so is an entry refused as unsure.
struct ini_entry {
    bool is_text = false;
    std::u16string text;
    // Refused: the file holds the key in more than one section, and they disagree, or in a
    // section that the library finds only after it has read other keys. What the library
    // reads for it then depends on what it was asked before; no guess is made.
    bool unsure = false;
};

// The entry for key ("section/name") in the text of one INI file, or nullopt when the file
// does not hold it. The library's own rules: a UTF-8 byte-order mark, quotes that may span
// lines, backslash escapes and line continuations, ';' comments, percent-encoded names,
// sections that repeat (a later entry wins), @ByteArray(...) and the other typed forms; and
// a key asked for on its own is looked up only in the nearest section at or before it in
// sorted order (never the general one), which the library parses on demand.
std::optional<ini_entry> ini_lookup(std::string_view file_text, std::u16string_view key);
