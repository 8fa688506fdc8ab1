#pragma once

#include <cstddef>

// Whether a count of descriptors takes in the event counters and the like (anon_inode:
// eventfd, epoll, timerfd) that a toolkit's event loop makes and drops as it sees fit.
enum class event_loop_descriptors { counted, left_out };

// The descriptors this process holds open: files, sockets, pipes, and the event loop's
// unless they are left out. The count's own look at /proc/self/fd is not among them.
std::size_t open_descriptors(event_loop_descriptors = event_loop_descriptors::counted);

// The threads of this process, the calling one included.
std::size_t running_threads();
