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

// The folder's entries under their new names (and removals) on the disk. The folder is opened
// beforehand, so that nothing is left to fail once a file has been put in place but the sync.
// A folder that this user may write into but not read (a drop folder of mode 0300 or 1733)
// does not open for a sync: its whole file system is synced instead, through a file in it.
class folder_sync {
  public:
    folder_sync() = default;
    ~folder_sync();
    folder_sync(const folder_sync&) = delete;
    folder_sync& operator=(const folder_sync&) = delete;

    // False (with errno) when the folder can be neither opened nor synced another way.
    bool open(const std::string& folder);
    // The errno value of a failure that lost something (0 for none); file_fd is a file in the
    // folder, for a folder that did not open.
    int sync(int file_fd) noexcept;

  private:
    int fd_ = -1;
    bool whole_file_system_ = false;
};

// Names in folder, "." and ".." left out; empty if it cannot be read.
std::vector<std::string> folder_entries(const std::string& folder);

// Deletes path if it is a regular file of the calling user's that no open file holds a lock
// on; true if it did. Never follows a link.
bool remove_if_unlocked(const std::string& path);

// False when the files of the layer are asked to have names from the start: the
// HALVIK_NAMED_NEW_FILES environment variable, so that tests can reach the way a file system
// without unnamed files takes.
bool unnamed_files_allowed();
