#pragma once

#include <chrono>
#include <thread>

#include "ui/own_name_lookup.h"

// A dialog looks up its own number's name form on a thread that holds a descriptor or two
// while it runs: a test that counts the process's descriptors waits until none is under way.
inline void wait_for_own_name_lookups() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (own_name_lookup::running() > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
