#pragma once

#include <optional>

// Standard error as a terminal for the progress line.

bool is_terminal(int fd);
// The terminal's width in columns, when it tells one.
std::optional<unsigned> terminal_columns(int fd);

// Opens /dev/null on each of standard input, output and error that is closed, so that no file
// or socket the program opens later takes its number and gets what is meant for it.
void fill_closed_standard_descriptors();
