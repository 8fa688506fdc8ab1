#pragma once

#include <string>

// What this program says where the dialog says nothing: the code and the system's words
// for it.
std::u16string socket_error_fallback(int code);
