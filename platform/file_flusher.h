#pragma once

#include <memory>
#include <optional>

// The one thread on which the flushes of an open file wait for the disk, so that the thread
// of the run goes on pumping and can give up on a flush that the disk is slow to finish. The
// thread is made at the first flush and serves every later one; it has a descriptor of its
// own for the file, so the file may be closed, and a new file unlinked, while a flush that
// was given up on still runs. A program ends only once every such flush has returned.
class file_flusher {
  public:
    file_flusher() noexcept;
    // The thread ends once the flush it runs, if any, has returned.
    ~file_flusher();
    file_flusher(const file_flusher&) = delete;
    file_flusher& operator=(const file_flusher&) = delete;

    // fdatasync of fd on the thread, while the calling thread waits as a socket call does:
    // pumping, and giving up when its cancel token asks. The errno value of the flush (0 for
    // none); nullopt when the wait was given up first. fd must stay the same file for the
    // flusher's life. Where no thread can be had, the flush runs on the calling thread.
    std::optional<int> flush(int fd);

  private:
    struct shared;
    static void serve(const std::shared_ptr<shared>& s);
    std::shared_ptr<shared> shared_;
};

// Waits until the flush threads of every flusher have ended (after the last flusher was
// released). Programs do so on their way out on their own; a test does before it counts
// descriptors or unmounts a disk that a given-up flush may still hold.
void wait_for_flush_threads() noexcept;
