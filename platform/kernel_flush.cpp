#include "platform/kernel_flush.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/all_signals_blocked.h"
#include "platform/flush_thread.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"

namespace {

// How long one wait for the end of a flush lasts at most. A signal that ends the run wakes
// the wait at once when it reaches this thread; the cancel of one that reaches another thread,
// or of the window's Cancel, is seen when the slice ends.
constexpr int slice_ms = 20;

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
    if (outstanding_ == 0) {
        io_destroy(context_);
        return;
    }
    // io_destroy waits for every flush still running in the context; the flush holds the file
    // itself, not through a descriptor.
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
    if (io_setup(4, &context_) == 0) return true;
    context_ = 0;
    return false;
}

kernel_flush::result kernel_flush::flush(int fd) {
    iocb block{};
    block.aio_data = ++submitted_;
    block.aio_lio_opcode = IOCB_CMD_FDSYNC;
    block.aio_fildes = static_cast<std::uint32_t>(fd);
    iocb* blocks[1] = {&block};
    long submitted;
    do {
        submitted = io_submit(context_, 1, blocks);
    } while (submitted < 0 && errno == EINTR);
    if (submitted != 1) return {end::unsupported};
    ++outstanding_;
    const int slice = std::min(slice_ms, pump_wait_interval_ms());
    run_pump_hook_if_due();
    for (;;) {
        if (cancel_wanted()) return {end::cancelled};
        timespec timeout{0, static_cast<long>(slice) * 1000000};
        io_event events[4];
        const long taken = io_getevents(context_, 1, 4, events, &timeout);
        if (taken < 0 && errno != EINTR) return {end::flushed, errno};
        std::optional<int> error;
        for (long i = 0; i < taken; ++i) {
            --outstanding_;
            if (events[i].data == block.aio_data)
                error = events[i].res < 0 ? static_cast<int>(-events[i].res) : 0;
        }
        run_pump_hook_if_due();
        if (error) return {end::flushed, *error};
    }
}
