#include "platform/file_flusher.h"

#include "platform/cancel_scope.h"
#include "platform/file_support.h"
#include "platform/flush_thread.h"
#include "platform/pump.h"

file_flusher::file_flusher() noexcept = default;

file_flusher::~file_flusher() = default;

std::optional<int> file_flusher::flush(int fd) {
    // Nothing to pump and nobody who could give up: the flush may as well run here.
    if (cancel_scope::token_on_this_thread() == nullptr && !pump_hook_set()) return datasync(fd);
    if (!thread_) thread_ = std::make_unique<flush_thread>();
    return thread_->flush(fd);
}
