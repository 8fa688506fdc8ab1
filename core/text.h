#pragma once

#include <string>
#include <string_view>

// The program's text is UTF-16; the system's (paths, host names) is UTF-8. Invalid
// sequences become U+FFFD.
std::string to_utf8(std::u16string_view text);
std::u16string from_utf8(std::string_view text);
