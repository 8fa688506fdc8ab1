#pragma once

#include <string_view>

// The string table. An id without a string gives the empty text.
std::u16string_view load_string(int id);
