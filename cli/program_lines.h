#pragma once

#include <cstdio>
#include <string_view>

// A text as it stands, on stream.
void put(std::string_view text, std::FILE* stream);

// One of the program's own lines on standard error.
void say(std::string_view line);

// A command line that cannot be used: why, then where to read how, each a line of its own on
// standard error. Returns the exit status for it.
int usage_error(std::string_view why);
