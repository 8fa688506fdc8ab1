#include "cli/own_name_line.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/text.h"
#include "texts/cli_texts.h"

struct own_name_line::state {
    std::mutex mutex;
    std::condition_variable answered;
    bool sealed = false;
    bool done = false;
};

own_name_line::own_name_line() : state_(std::make_shared<state>()) {}

own_name_line::~own_name_line() {
    seal();
}

void own_name_line::start(const socket_end& dotted) {
    std::thread([state = state_, dotted] {
        socket_end named;
        const bool has_name = name_form(dotted, named) && named.host != dotted.host;
        std::lock_guard lock(state->mutex);
        if (has_name && !state->sealed) {
            const std::string line =
                std::string(cli_texts::own_name_caption) + to_utf8(format_peer_number(named));
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
        state->done = true;
        state->answered.notify_all();
    }).detach();
}

void own_name_line::settle(std::chrono::milliseconds patience, const std::function<bool()>& stop) {
    constexpr std::chrono::milliseconds slice{10};
    std::unique_lock lock(state_->mutex);
    for (auto waited = std::chrono::milliseconds{0}; waited < patience && !stop();
         waited += slice) {
        if (state_->answered.wait_for(lock, slice, [this] { return state_->done; })) break;
    }
    state_->sealed = true;
}

void own_name_line::seal() {
    std::lock_guard lock(state_->mutex);
    state_->sealed = true;
}
