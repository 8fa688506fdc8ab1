#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

// Paths and folders, as the receiving side needs them around its files.

// lstat: what the path itself is, a link not followed; empty when nothing is there.
std::optional<file_status> path_status(const std::string& path);

// Whether the calling thread may replace or remove the file target in folder: a sticky
// folder allows it only to the owner of the file or of the folder, or to whoever may act
// as any owner.
bool may_replace_in(const std::string& folder, const file_status& target);

// True when something is mounted on path (a file bound over itself, say): no rename can
// replace it.
bool is_mount_point(const std::string& path);

// The folder's entries under their new names (and removals) on the disk.
void sync_folder(const std::string& folder);

// Names in folder, "." and ".." left out; empty if it cannot be read.
std::vector<std::string> folder_entries(const std::string& folder);

// Deletes path if it is a regular file of the calling user's that no open file holds a lock
// on; true if it did. Never follows a link.
bool remove_if_unlocked(const std::string& path);

// False when the files of the layer are asked to have names from the start: the
// HALVIK_NAMED_NEW_FILES environment variable, so that tests can reach the way a file system
// without unnamed files takes.
bool unnamed_files_allowed();
