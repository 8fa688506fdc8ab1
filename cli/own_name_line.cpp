/*
 * Runs a name lookup on the side and prints its answer to standard error unless the line has been
 * sealed first. start() launches it, the callback prints and then reports through the shared
 * state, and settle() waits on that state before sealing.
 */
#include "cli/own_name_line.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "core/text.h"
#include "texts/cli_texts.h"

struct own_name_line::state {
    std::mutex mutex;
    std::condition_variable answered;
    bool pending = false;  // a lookup is under way whose line may still come
};

own_name_line::own_name_line() : state_(std::make_shared<state>()) {}

own_name_line::~own_name_line() {
    seal();
}

void own_name_line::start(const socket_end& dotted) {
    {
        std::lock_guard lock(state_->mutex);
        // Set before the lookup starts, or it could overwrite a quick answer's reset and settle()
        // would wait in vain.
        state_->pending = true;
    }
    // The callback keeps its own share of the state and does not touch this object.
    lookup_.start(dotted, [state = state_](const std::optional<socket_end>& named) {
        if (named) {
            const std::string line =
                std::string(cli_texts::own_name_caption) + to_utf8(format_peer_number(*named));
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
        std::lock_guard lock(state->mutex);
        state->pending = false;
        state->answered.notify_all();
    });
}

void own_name_line::settle(std::chrono::milliseconds patience, const std::function<bool()>& stop) {
    constexpr std::chrono::milliseconds slice{10};
    {
        std::unique_lock lock(state_->mutex);
        for (auto waited = std::chrono::milliseconds{0}; waited < patience && !stop();
             waited += slice) {
            if (state_->answered.wait_for(lock, slice, [this] { return !state_->pending; })) break;
        }
    }
    // The lock is released by now: seal() takes the same non-recursive mutex, and so does the
    // callback.
    seal();
}

// The lookup's answer is printed while it holds the lookup, so once drop() returns no line
// can come any more.
void own_name_line::seal() {
    lookup_.drop();
    std::lock_guard lock(state_->mutex);
    state_->pending = false;
}
