#pragma once

#include <optional>
#include <string>

// Whether the file at path can be read as a file of known length: a regular file or a block
// device. Opening does not wait for the writer of a FIFO.
struct source_check {
    enum class outcome { readable, system_error, not_a_file };
    outcome result = outcome::readable;
    int error = 0;  // the errno value of a system error (a folder gives EISDIR)
};
source_check check_source_file(const std::string& path);

// The whole content of the regular file at path; nullopt when there is none that can be read
// (missing, a folder, a FIFO, no right to read it).
std::optional<std::string> read_whole_file(const std::string& path);

// The system's own words for an errno value.
std::string system_error_text(int error);
