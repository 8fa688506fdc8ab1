/*
 * Joins the error caption, a space and the decimal code.
 */
#include "cli/socket_messages.h"

#include <string>

#include "core/text.h"
#include "texts/texts.h"

std::u16string socket_error_fallback(int code) {
    return std::u16string(messages::error_caption) + u" " + from_utf8(std::to_string(code));
}
