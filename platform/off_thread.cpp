#include "platform/off_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/all_signals_blocked.h"
#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"

namespace {

// The caller's end of the pipe that tells it the work has ended; the thread holds the other
// end and closes it once the work is done, so that no descriptor of the thread is left open
// by the time the caller sees the end.
class finish_reader {
  public:
    explicit finish_reader(int fd) noexcept : fd_(fd) {}
    ~finish_reader() { ::close(fd_); }
    finish_reader(const finish_reader&) = delete;
    finish_reader& operator=(const finish_reader&) = delete;
    int fd() const noexcept { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool run_off_thread(std::function<void()> work, const std::atomic<bool>* also_cancelled) {
    if (cancel_wanted(also_cancelled)) return false;
    // A caller with nothing to pump and nobody who could give up (a lookup thread of its own,
    // say) would only wait beside a second thread: the work runs here.
    if (also_cancelled == nullptr && cancel_scope::token_on_this_thread() == nullptr &&
        !pump_hook_set()) {
        work();
        return true;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        work();  // no pipe to be had: the work runs here instead
        return true;
    }
    const finish_reader finished(ends[0]);
    const int finish_writer = ends[1];
    auto job = std::make_shared<std::function<void()>>(std::move(work));
    try {
        const all_signals_blocked blocked;
        std::thread([finish_writer, job] {
            (*job)();
            ::close(finish_writer);  // the read end turns readable: end of file
        }).detach();
    } catch (const std::system_error&) {
        ::close(finish_writer);
        (*job)();  // no thread to be had
        return true;
    }
    return wait_pumping(finished.fd(), POLLIN, also_cancelled) == pumped_wait_end::ready;
}
