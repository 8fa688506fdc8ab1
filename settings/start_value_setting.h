#pragma once

#include <string>

#include "core/keystream.h"

// The keystream's start value may be set as keystream/start_value (64 hexadecimal digits) in
// the settings; both ends of a transfer must use the same value. An invalid one is reported
// with messages::start_value_invalid.

struct loaded_start_value {
    enum class state { absent, in_force, invalid };
    state result = state::absent;
    std::string file;  // the settings file that holds the value, when there is one

    // Why an invalid value is refused: the entry is no text (a list, a typed value), or one
    // the settings library may read one way or another (ini_entry::unsure), or a text that
    // parse_start_value refused, for parsed.error.
    enum class refusal { no_text, unsure, parser };
    refusal why = refusal::parser;
    parsed_start_value parsed;
};

// Reads the setting and, when it holds a valid value, puts that value in force. An absent
// setting leaves the built-in value; an invalid one (no text, or not a start value) changes
// nothing.
loaded_start_value load_start_value_setting();
