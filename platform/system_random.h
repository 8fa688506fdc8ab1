#pragma once

#include <cstddef>

// Fills buffer from the system's random source (getrandom), waiting until it is ready.
// False when the system gives none.
bool system_random(void* buffer, std::size_t size);
