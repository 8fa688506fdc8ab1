#pragma once

#include <string>

// The texts the dialogs show when their socket cannot be created or its own number cannot be
// looked up, by socket error code; empty for a code they have no text for.
std::u16string socket_creation_message(int code);
std::u16string socket_lookup_message(int code);

// What this program says where the dialog says nothing: the bare code.
std::u16string socket_error_fallback(int code);
