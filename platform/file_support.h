#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file.h"

// What the file parts of the layer share.

// What a stat of the system says, in the layer's terms.
file_status status_from(const struct stat& status);

// Whether the calling thread has the capability (CAP_...) in effect; root's powers may differ
// between threads.
bool thread_has_capability(int capability);

// Throws the CFileException for errno value error_number, saying what was being done.
[[noreturn]] void raise_file_error(int error_number, const std::string& action);

// fdatasync, retried after a signal: the errno value of a failure, or 0.
int datasync(int fd) noexcept;

// Whether a failed flush or sync lost nothing: pipes and devices have nothing to synchronise
// (their data has already gone on), and a read-only file system holds nothing unwritten.
bool nothing_to_sync(int error_number);
