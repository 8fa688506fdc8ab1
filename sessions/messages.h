#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "texts/socket_error_texts.h"
#include "texts/texts.h"

// The texts the transfer runs show (texts/), and the lookup in the tables keyed by socket
// error code.

// The table's text for code; nothing for a code the table does not hold.
std::optional<std::u16string_view> message_for(std::span<const coded_message> table, int code);
