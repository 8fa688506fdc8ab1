#pragma once

#include <string>

class cancel_token;

enum class line_read { got, end_of_input, interrupted };

// One line from standard input, without its line end. Returns interrupted as soon as token is
// requested, even when the request came just before the wait began (a plain blocking read
// would then wait for ever).
line_read read_line(std::string& line, const cancel_token& token);
