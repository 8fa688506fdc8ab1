#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

#include "platform/cancel_scope.h"

namespace {

std::atomic<cancel_token*> token_to_request{nullptr};
std::atomic<int> caught_signal{0};

extern "C" void on_signal(int signal_number) {
    // The first signal names the run's end; later ones change nothing, so that clean-up,
    // which removes the half-received file, always runs to its end.
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal_number);
    if (cancel_token* token = token_to_request.load()) token->request();
}

}  // namespace

void abandon_on_interrupt(cancel_token& token) {
    token_to_request.store(&token);
    struct sigaction action = {};
    action.sa_handler = on_signal;
    // One handler at a time: a second signal waits until the first has set the token.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    // No SA_RESTART, so that a blocking call on this thread returns at once; no SA_RESETHAND,
    // so that a second Ctrl-C cannot kill the program half-way through its clean-up.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal too: a reception killed outright would leave its new file behind.
    sigaction(SIGHUP, &action, nullptr);
}

int interrupt_signal() noexcept {
    return caught_signal.load();
}
