#include "cli/socket_messages.h"

#include <string>

#include "core/text.h"

std::u16string socket_error_fallback(int code) {
    return u"грешка " + from_utf8(std::to_string(code));
}
