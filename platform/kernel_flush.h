#pragma once

#include <linux/aio_abi.h>

#include <cstdint>

// The kernel's asynchronous fdatasync (IOCB_CMD_FDSYNC): the flush runs on the kernel's own
// worker on the same processor, while the run waits for its end in slices, pumping between
// them and looking at its cancel. One system call more than a plain fdatasync, and no thread.
class kernel_flush {
  public:
    kernel_flush() noexcept = default;
    // A flush given up on is waited for on a thread of its own, which a program's exit waits
    // for in turn.
    ~kernel_flush();
    kernel_flush(const kernel_flush&) = delete;
    kernel_flush& operator=(const kernel_flush&) = delete;

    // False where the kernel gives no context for it.
    bool open() noexcept;

    enum class end { flushed, cancelled, unsupported };
    struct result {
        end how;
        int error = 0;  // flushed: the errno value of the flush, or 0
    };
    // unsupported: the kernel would not take the flush (a file system without it, say), and
    // nothing was started.
    result flush(int fd);

  private:
    aio_context_t context_ = 0;
    std::uint64_t submitted_ = 0;
    unsigned outstanding_ = 0;
};
