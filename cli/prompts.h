#pragma once

#include <string>
#include <string_view>

#include "cli/line_input.h"

class cancel_token;

// Asks for the other side's number, under caption, until a line holds one that can be waited
// for or connected to; a line that holds none is told and asked again. The prompt goes to
// standard error, so that standard output carries only what a script reads.
line_read ask_peer_number(std::u16string_view caption, std::string& number,
                          const cancel_token& interrupt);
