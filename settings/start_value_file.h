#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/keystream.h"

// A private start value: made from the system's random source and stored in the user's
// settings file.

// A random value that the setting's own parser accepts; nullopt when the system gives no
// random bytes.
std::optional<keystream_words> random_start_value();

// The settings file that holds a private start value in force (valid, not the built-in one)
// other than value, which storing value would replace or outrank while the other machine may
// still use it; nullopt when there is none.
std::optional<std::string> file_with_other_private_start_value(const keystream_words& value);

// text with keystream/start_value set to value: every earlier start_value of [keystream]
// goes (a secret should not linger), the rest of the file stays as it was.
std::string with_start_value(std::string_view text, std::string_view value);

enum class start_value_written { written, file_error, not_read_back };
struct start_value_write {
    start_value_written result = start_value_written::written;
    int error = 0;  // the errno value of a file error
};

// Stores value in the settings file at path, which is made (readable by its owner only) or
// rewritten with its other content kept; not_read_back when the file would still not give
// the value (the settings library passes over a section it sorts after).
start_value_write write_start_value(const std::string& path, std::string_view value);
