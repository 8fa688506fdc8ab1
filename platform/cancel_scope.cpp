#include "platform/cancel_scope.h"

namespace {

thread_local cancel_token* active_token = nullptr;

}  // namespace

cancel_scope::cancel_scope(cancel_token& token) : previous_(active_token) {
    active_token = &token;
}

cancel_scope::~cancel_scope() {
    active_token = previous_;
}

bool cancel_scope::cancel_requested_on_this_thread() noexcept {
    return active_token != nullptr && active_token->requested();
}
