#pragma once

#include <string>

// Whether a reception can write into target_path, looked at before anything is asked or
// opened, as terminal tools look at their files. It judges by the rules incoming_file follows,
// with the same tests, but creates and opens nothing, so that a pipe's reader sees no end and
// the folder sees no file: a device, a pipe or another file that is no regular one is written
// in place and needs only to be writable; a regular file is replaced by a new file beside it,
// which the folder must let this user make and put over it; a path that names nothing yet (or
// a link that names nothing yet) needs a folder where the file can be made.
// One thing it cannot know without opening: whether a pipe has a reader.
struct target_check {
    enum class outcome {
        usable,
        system_error,            // error: the errno value, as the open or the creation gets it
        replaced_only_by_owner,  // a sticky folder lets only the file's owner replace it
    };
    outcome result = outcome::usable;
    int error = 0;
};
target_check check_receive_target(const std::string& target_path);
