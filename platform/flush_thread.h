#pragma once

#include <sched.h>
#include <sys/types.h>

#include <memory>
#include <optional>

// A thread of its own on which a file's flushes wait, one for all of them (file_flusher.h).
// The thread is made at the first flush, with a descriptor of its own for the file, and ends
// once released and its flush returned.
class flush_thread {
  public:
    flush_thread() noexcept;
    ~flush_thread();
    flush_thread(const flush_thread&) = delete;
    flush_thread& operator=(const flush_thread&) = delete;

    // As file_flusher::flush.
    std::optional<int> flush(int fd);

  private:
    struct shared;
    static void serve(const std::shared_ptr<shared>& s);
    std::shared_ptr<shared> shared_;
    // The processors the run's thread had before it was kept on one with the flush thread.
    cpu_set_t run_processors_{};
    pid_t run_thread_ = 0;
};
