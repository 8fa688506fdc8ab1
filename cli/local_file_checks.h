#pragma once

#include <optional>
#include <string>

// The local file of a run, as the checks look at it.
struct local_file {
    std::string path;  // a full path, or standard_output_name
    bool receiving = false;
    bool to_standard_output = false;  // a reception into standard output
    // Whether standard output could be written to as the program started (0, else the errno
    // value): a closed one gets /dev/null in its place, which a reception into "-" must not
    // take for it.
    int standard_output_error = 0;
};

// Why the run cannot use its file; nothing when it can, as far as can be told without opening
// it.
std::optional<std::string> why_unusable(const local_file& file);
