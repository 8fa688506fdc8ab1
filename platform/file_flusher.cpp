#include "platform/file_flusher.h"

#include "platform/cancel_scope.h"
#include "platform/file_support.h"
#include "platform/flush_thread.h"
#include "platform/kernel_flush.h"
#include "platform/pump.h"
#include "platform/pumped_wait.h"

file_flusher::file_flusher() noexcept = default;

file_flusher::~file_flusher() = default;

std::optional<int> file_flusher::flush(int fd) {
    if (cancel_wanted()) return std::nullopt;
    // Nothing to pump and nobody who could give up: the flush may as well run here.
    if (cancel_scope::token_on_this_thread() == nullptr && !pump_hook_set()) return datasync(fd);
    if (!kernel_ && !kernel_unusable_) {
        kernel_ = std::make_unique<kernel_flush>();
        if (!kernel_->open()) {
            kernel_.reset();
            kernel_unusable_ = true;
        }
    }
    if (kernel_) {
        const kernel_flush::result result = kernel_->flush(fd);
        switch (result.how) {
            case kernel_flush::end::flushed:
                return result.error;
            case kernel_flush::end::cancelled:
                return std::nullopt;
            case kernel_flush::end::unsupported:
                // Nothing of this file's flushes is left in the kernel's hands.
                kernel_.reset();
                kernel_unusable_ = true;
                break;
        }
    }
    if (!thread_) thread_ = std::make_unique<flush_thread>();
    return thread_->flush(fd);
}
