#include "sessions/peer_name_lookups.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/peer_number.h"

namespace {

struct thread_count {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

// Never destroyed: a lookup thread whose owner has gone may still end while the process exits.
thread_count& threads() {
    static auto* count = new thread_count;
    return *count;
}

// Takes one of the process's places for a lookup, if one is free.
bool take_place() {
    std::lock_guard lock(threads().mutex);
    if (threads().running >= peer_name_lookups::max_running) return false;
    ++threads().running;
    return true;
}

void give_place_back() {
    std::lock_guard lock(threads().mutex);
    --threads().running;
    threads().changed.notify_all();
}

std::optional<std::u16string> name_of(const std::u16string& address) {
    socket_end named;
    if (!name_form(socket_end{address, 0}, named)) return std::nullopt;
    return named.host;
}

}  // namespace

// What the lookup threads share with their owner. The owner's flag is raised only while the
// owner lives (flag is null afterwards), so a thread holds no descriptor of the owner's.
struct peer_name_lookups::shared {
    std::mutex mutex;
    const wake_flag* flag = nullptr;
    std::vector<answer> answers;
};

peer_name_lookups::peer_name_lookups() : shared_(std::make_shared<shared>()) {
    shared_->flag = &answered_;
}

peer_name_lookups::~peer_name_lookups() {
    std::lock_guard lock(shared_->mutex);
    shared_->flag = nullptr;
}

std::optional<std::u16string> peer_name_lookups::known_name(const std::u16string& address) const {
    const auto found = known_.find(address);
    if (found == known_.end()) return std::nullopt;
    return found->second;
}

bool peer_name_lookups::look_up(const std::u16string& address) {
    if (under_way_.contains(address)) return true;
    if (!answered_.usable() || !take_place()) return false;
    try {
        std::thread([state = shared_, address] {
            std::optional<std::u16string> name = name_of(address);
            {
                std::lock_guard lock(state->mutex);
                if (state->flag) {
                    state->answers.push_back({address, std::move(name)});
                    state->flag->raise();
                }
            }
            give_place_back();
        }).detach();
    } catch (const std::system_error&) {
        give_place_back();
        return false;
    }
    under_way_.insert(address);
    return true;
}

std::vector<peer_name_lookups::answer> peer_name_lookups::take_answers() {
    answered_.lower();
    std::vector<answer> taken;
    {
        std::lock_guard lock(shared_->mutex);
        taken.swap(shared_->answers);
    }
    for (const answer& came : taken) {
        under_way_.erase(came.address);
        if (came.name) known_[came.address] = *came.name;
    }
    return taken;
}

int peer_name_lookups::running() {
    std::lock_guard lock(threads().mutex);
    return threads().running;
}

bool peer_name_lookups::wait_until_none_running(std::chrono::milliseconds patience) {
    std::unique_lock lock(threads().mutex);
    return threads().changed.wait_for(lock, patience, [] { return threads().running == 0; });
}
