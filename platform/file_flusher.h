#pragma once

#include <memory>
#include <optional>

class flush_thread;

// Where the flushes of an open file wait for the disk, so that the thread of the run goes on
// pumping and can give up on a flush that the disk is slow to finish: one thread for all of
// the file's flushes (flush_thread.h). It holds the file open for itself, so the file may be
// closed, and a new file unlinked, while a flush that was given up on still runs. A program
// ends only once every such flush has returned.
class file_flusher {
  public:
    file_flusher() noexcept;
    ~file_flusher();
    file_flusher(const file_flusher&) = delete;
    file_flusher& operator=(const file_flusher&) = delete;

    // fdatasync of fd, while the calling thread waits as a socket call does: pumping, and
    // giving up when its cancel token asks. The errno value of the flush (0 for none); nullopt
    // when the wait was given up first. fd must stay the same file for the flusher's life.
    // A caller with nothing to pump and no cancel token flushes on its own thread.
    std::optional<int> flush(int fd);

  private:
    std::unique_ptr<flush_thread> thread_;
};

// Waits until every flush that was given up on has returned (and the threads that waited for
// them have ended). Programs do so on their way out on their own; a test does before it counts
// descriptors or unmounts a disk that such a flush may still hold.
void wait_for_flush_threads() noexcept;
// Whether a flush that a run gave up on (its file closed meanwhile) is still running.
bool given_up_flush_pending() noexcept;
