#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

#include "platform/cancel_scope.h"

namespace {

std::atomic<cancel_token*> token_to_request{nullptr};
volatile sig_atomic_t caught_signal = 0;

extern "C" void on_signal(int signal_number) {
    caught_signal = signal_number;
    if (cancel_token* token = token_to_request.load()) token->request();
}

}  // namespace

void abandon_on_interrupt(cancel_token& token) {
    token_to_request.store(&token);
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of standard input waiting for the peer number returns at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal too: a reception killed outright would leave its new file behind.
    sigaction(SIGHUP, &action, nullptr);
}

int interrupt_signal() noexcept {
    return caught_signal;
}
