#pragma once

#include <string>
#include <string_view>

// Files that hold a secret, such as a private start value.

// True when users other than the owner may read the file at path.
bool readable_by_others(const std::string& path);

// Puts content at path in one step, readable and writable by its owner only: a new file
// beside it, synced and renamed over it, so that a failure leaves the old file as it was.
// Missing folders are made, for the owner only. 0, or the errno value of the failure.
int write_private_file(const std::string& path, std::string_view content);
