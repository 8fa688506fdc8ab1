#pragma once

// The start value of the keystream may be set in the program's settings
// (keystream/start_value, 64 hex digits). Both ends must use the same value.
enum class start_value_setting { absent, put_in_force, invalid };

// Reads the setting from the program's settings files and, when it holds a valid value, puts
// that value in force. An absent setting leaves the built-in value; an invalid one changes
// nothing.
start_value_setting apply_start_value_setting();
