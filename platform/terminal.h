#pragma once

#include <optional>

// Standard error as a terminal for the progress line.

bool is_terminal(int fd);
// The terminal's width in columns, when it tells one.
std::optional<unsigned> terminal_columns(int fd);
