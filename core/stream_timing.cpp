#include "core/stream_timing.h"

namespace {

thread_local stream_listener* listening = nullptr;

}  // namespace

stream_listening::stream_listening(stream_listener& listener) : previous_(listening) {
    listening = &listener;
}

stream_listening::~stream_listening() {
    listening = previous_;
}

stream_listener* stream_listening::on_this_thread() noexcept {
    return listening;
}
