#pragma once

#include <string>

// What this program says where the dialog says nothing: the bare code.
std::u16string socket_error_fallback(int code);
