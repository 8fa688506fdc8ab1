/*
 * Finds a text by linear search; the first match wins.
 */
#include "res/strings.h"

#include "texts/window_texts.h"

std::u16string_view load_string(int id) {
    for (const auto& [string_id, text] : window_texts::strings) {
        if (string_id == id) return text;
    }
    return {};
}
