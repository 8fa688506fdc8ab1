#include "ui/own_name_lookup.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> threads_running{0};

// Counts a lookup thread from its start until its last step, whichever way it ends.
struct running_thread {
    running_thread() { threads_running.fetch_add(1); }
    ~running_thread() { threads_running.fetch_sub(1); }
    running_thread(const running_thread&) = delete;
    running_thread& operator=(const running_thread&) = delete;
};

}  // namespace

int own_name_lookup::running() {
    return threads_running.load();
}

struct own_name_lookup::shared {
    std::mutex mutex;
    QObject* owner;  // null once the lookup object has gone
    unsigned latest = 0;
};

own_name_lookup::own_name_lookup(QObject& owner) : shared_(std::make_shared<shared>()) {
    shared_->owner = &owner;
}

own_name_lookup::~own_name_lookup() {
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

void own_name_lookup::start(const socket_end& dotted,
                            std::function<void(const std::u16string&)> answer) {
    unsigned ticket = 0;
    {
        std::lock_guard lock(shared_->mutex);
        ticket = ++shared_->latest;
    }
    auto counted = std::make_shared<running_thread>();
    std::thread([state = shared_, dotted, ticket, answer = std::move(answer), counted] {
        socket_end named;
        const std::u16string text = name_form(dotted, named) ? format_peer_number(named) : u"";
        // Held while posting, so that the owner cannot go away in between; a posted call
        // whose owner is deleted before it runs is dropped with it.
        std::lock_guard lock(state->mutex);
        if (state->owner == nullptr || state->latest != ticket) return;
        QMetaObject::invokeMethod(
            state->owner, [answer, text] { answer(text); }, Qt::QueuedConnection);
    }).detach();
}
