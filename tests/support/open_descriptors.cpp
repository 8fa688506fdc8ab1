/*
 * Counts the entries under /proc/self that stand for this process's open descriptors and its
 * threads.
 */
#include "tests/support/open_descriptors.h"

#include <filesystem>
#include <string>
#include <system_error>

std::size_t open_descriptors(event_loop_descriptors event_loop) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (event_loop == event_loop_descriptors::left_out) {
            std::error_code ignored;
            // A link reads like "anon_inode:[eventfd]", "socket:[123]" or a path; one that cannot
            // be read gives an empty target and is still counted.
            const std::string target = std::filesystem::read_symlink(entry.path(), ignored);
            if (target.rfind("anon_inode:", 0) == 0) continue;
        }
        ++count;
    }
    return count - 1;  // the directory the iterator reads
}

std::size_t running_threads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}
