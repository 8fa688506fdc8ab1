/*
 * Fills a buffer by repeated getrandom calls, because one call may deliver fewer bytes than asked
 * or be interrupted by a signal.
 */
#include "platform/system_random.h"

#include <sys/random.h>

#include <cerrno>

bool system_random(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
