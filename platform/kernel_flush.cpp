#include "platform/kernel_flush.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/all_signals_blocked.h"
#include "platform/flush_thread.h"
#include "platform/pumped_wait.h"

namespace {

long io_setup(unsigned events, aio_context_t* context) {
    return ::syscall(SYS_io_setup, events, context);
}
long io_destroy(aio_context_t context) {
    return ::syscall(SYS_io_destroy, context);
}
long io_submit(aio_context_t context, long count, iocb** blocks) {
    return ::syscall(SYS_io_submit, context, count, blocks);
}
long io_getevents(aio_context_t context, long least, long most, io_event* events,
                  timespec* timeout) {
    return ::syscall(SYS_io_getevents, context, least, most, events, timeout);
}

}  // namespace

kernel_flush::~kernel_flush() {
    if (context_ == 0) return;
    // A flush still running holds the event and the file itself, not through descriptors.
    ::close(event_fd_);
    if (outstanding_ == 0) {
        io_destroy(context_);
        return;
    }
    // io_destroy waits for every flush still running in the context.
    const aio_context_t context = context_;
    flush_given_up();
    flush_thread_started();
    try {
        const all_signals_blocked blocked;
        std::thread([context] {
            io_destroy(context);
            given_up_flush_returned();
            flush_thread_ended();
        }).detach();
    } catch (const std::system_error&) {
        // The kernel waits for the flush all the same when the program ends.
        flush_thread_ended();
    }
}

bool kernel_flush::open() noexcept {
    event_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event_fd_ < 0) return false;
    if (io_setup(4, &context_) != 0) {
        context_ = 0;
        ::close(event_fd_);
        event_fd_ = -1;
        return false;
    }
    return true;
}

kernel_flush::result kernel_flush::flush(int fd) {
    iocb block{};
    block.aio_data = ++submitted_;
    block.aio_lio_opcode = IOCB_CMD_FDSYNC;
    block.aio_fildes = static_cast<std::uint32_t>(fd);
    block.aio_flags = IOCB_FLAG_RESFD;
    block.aio_resfd = static_cast<std::uint32_t>(event_fd_);
    iocb* blocks[1] = {&block};
    long submitted;
    do {
        submitted = io_submit(context_, 1, blocks);
    } while (submitted < 0 && errno == EINTR);
    if (submitted != 1) return {end::unsupported};
    ++outstanding_;
    for (;;) {
        const pumped_wait_end waited = wait_pumping(event_fd_, POLLIN);
        if (waited == pumped_wait_end::cancelled) return {end::cancelled};
        std::uint64_t ended = 0;
        [[maybe_unused]] const ssize_t read = ::read(event_fd_, &ended, sizeof ended);
        // Where the descriptor cannot be waited on, the flush is waited for in place.
        const bool in_place = waited == pumped_wait_end::failed;
        timespec no_wait{};
        io_event events[4];
        const long taken =
            io_getevents(context_, in_place ? 1 : 0, 4, events, in_place ? nullptr : &no_wait);
        if (taken < 0 && errno != EINTR) return {end::flushed, errno};
        std::optional<int> error;
        for (long i = 0; i < taken; ++i) {
            --outstanding_;
            if (events[i].data == block.aio_data)
                error = events[i].res < 0 ? static_cast<int>(-events[i].res) : 0;
        }
        if (error) return {end::flushed, *error};
    }
}
