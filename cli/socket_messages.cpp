/*
 * Builds the line in UTF-8 from the error caption, the code and the system's reason, then converts
 * it.
 */
#include "cli/socket_messages.h"

#include <string>

#include "core/text.h"
#include "platform/socket_errors.h"
#include "texts/cli_texts.h"
#include "texts/texts.h"

std::u16string socket_error_fallback(int code) {
    return from_utf8(cli_texts::bare_socket_error(to_utf8(messages::error_caption), code,
                                                  socket_error_reason(code)));
}
