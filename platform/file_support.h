#pragma once

#include <sys/stat.h>

#include "platform/file.h"

// What the file parts of the layer share.

// What a stat of the system says, in the layer's terms.
file_status status_from(const struct stat& status);

// Whether the calling thread has the capability (CAP_...) in effect; root's powers may differ
// between threads.
bool thread_has_capability(int capability);
