#pragma once

#include <optional>
#include <string>

// Why the file at path cannot be read as a file: 0 when it can, else the errno value (a
// folder gives EISDIR). Opening does not wait for the writer of a FIFO.
int unreadable_reason(const std::string& path);

// The whole content of the regular file at path; nullopt when there is none that can be read
// (missing, a folder, a FIFO, no right to read it).
std::optional<std::string> read_whole_file(const std::string& path);

// The system's own words for an errno value.
std::string system_error_text(int error);
