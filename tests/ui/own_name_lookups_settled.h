#pragma once

#include <chrono>

#include "sessions/own_name_lookup.h"

// A dialog looks up its own number's name form on a thread that holds a descriptor or two
// while it runs: a test that counts the process's descriptors waits until none is under way.
inline void wait_for_own_name_lookups() {
    own_name_lookup::wait_until_none_running(std::chrono::seconds(10));
}
