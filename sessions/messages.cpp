/*
 * Looks a code up by linear search, so the first of several equal rows wins.
 */
#include "sessions/messages.h"

#include <algorithm>

std::optional<std::u16string_view> message_for(std::span<const coded_message> table, int code) {
    const auto row = std::ranges::find(table, code, &coded_message::code);
    if (row == table.end()) return std::nullopt;
    return row->text;
}
