#pragma once

#include <optional>
#include <string>

#include "platform/file.h"

// Questions about a path that open and create nothing, asked as an open by the calling thread
// would be judged (its effective ids, capabilities, ACLs, a read-only file system).

// stat: what the path leads to, links followed; the errno value when nothing can be reached.
struct reached_status {
    std::optional<file_status> status;
    int error = 0;
};
reached_status followed_status(const std::string& path);

// 0 when the file at path may be opened for writing, else the errno value.
int write_access_error(const std::string& path);
// 0 when entries may be made in folder (write and search), else the errno value.
int entry_access_error(const std::string& folder);

// The path with every link and "." or ".." resolved (realpath); empty when it cannot be.
std::optional<std::string> resolved_path(const std::string& path);
// What the link at path names, as it is written; empty when path is no link.
std::optional<std::string> link_text(const std::string& path);

// 0 when the open descriptor may be written to, else the errno value (EBADF for one that is
// closed or open for reading only).
int descriptor_write_error(int descriptor);
