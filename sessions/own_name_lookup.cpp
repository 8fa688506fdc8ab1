/*
 * Runs each name lookup on a detached thread and hands its answer over only if no later start or
 * drop has come in between. Each start takes a ticket from a counter shared by the object and its
 * threads; start and drop both raise it, which makes older tickets stale. A separate process-wide
 * count tells when the threads have ended.
 */
#include "sessions/own_name_lookup.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct thread_count {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

// Never destroyed: a detached lookup thread may still end while the process exits.
thread_count& threads() {
    static auto* count = new thread_count;
    return *count;
}

// Counts a lookup thread from its start until its last step, whichever way it ends.
struct running_thread {
    running_thread() {
        std::lock_guard lock(threads().mutex);
        ++threads().running;
    }
    ~running_thread() {
        std::lock_guard lock(threads().mutex);
        --threads().running;
        threads().changed.notify_all();
    }
    running_thread(const running_thread&) = delete;
    running_thread& operator=(const running_thread&) = delete;
};

std::optional<socket_end> other_name(const socket_end& dotted) {
    socket_end named;
    if (!name_form(dotted, named) || named.host == dotted.host) return std::nullopt;
    return named;
}

}  // namespace

int own_name_lookup::running() {
    std::lock_guard lock(threads().mutex);
    return threads().running;
}

bool own_name_lookup::wait_until_none_running(std::chrono::milliseconds patience) {
    std::unique_lock lock(threads().mutex);
    return threads().changed.wait_for(lock, patience, [] { return threads().running == 0; });
}

struct own_name_lookup::shared {
    std::mutex mutex;
    unsigned latest = 0;  // the ticket of the lookup whose answer is still wanted
};

own_name_lookup::own_name_lookup() : shared_(std::make_shared<shared>()) {}

own_name_lookup::~own_name_lookup() {
    drop();
}

void own_name_lookup::start(const socket_end& dotted, answer on_answer) {
    unsigned ticket = 0;
    {
        std::lock_guard lock(shared_->mutex);
        ticket = ++shared_->latest;
    }
    // Counted before the thread exists, so running() includes this lookup by the time start
    // returns. If the thread cannot be created, the count falls again with the last reference.
    auto counted = std::make_shared<running_thread>();
    std::thread([state = shared_, dotted, ticket, on_answer = std::move(on_answer), counted] {
        const std::optional<socket_end> named = other_name(dotted);
        // Held through the call, so that drop() waits for an answer being given. Ticket 1 is
        // refused once a second start has made latest 2.
        std::lock_guard lock(state->mutex);
        if (state->latest == ticket) on_answer(named);
    }).detach();
}

void own_name_lookup::drop() {
    std::lock_guard lock(shared_->mutex);
    ++shared_->latest;
}
