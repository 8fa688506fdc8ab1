#include "cli/own_name_line.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "core/text.h"

struct own_name_line::state {
    std::mutex mutex;
    bool sealed = false;
};

own_name_line::own_name_line() : state_(std::make_shared<state>()) {}

own_name_line::~own_name_line() {
    seal();
}

void own_name_line::start(const socket_end& dotted) {
    std::thread([state = state_, dotted] {
        socket_end named;
        if (!name_form(dotted, named) || named.host == dotted.host) return;
        const std::string line = "твоят номер по име: " + to_utf8(format_peer_number(named));
        std::lock_guard lock(state->mutex);
        if (state->sealed) return;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }).detach();
}

void own_name_line::seal() {
    std::lock_guard lock(state_->mutex);
    state_->sealed = true;
}
