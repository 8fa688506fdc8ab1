#include "sessions/wait_for_sender.h"

#include <new>

#include "platform/winsock.h"
#include "sessions/run_steps.h"
#include "sessions/transfer_view.h"

namespace {

// The dotted form is checked first: it needs no name service, and a sender that typed the
// address is then accepted without a lookup.
bool from_sender(const CSocket& connection, const typed_peer_number& sender, transfer_view& view) {
    socket_end dotted;
    const bool has_address = peer_dotted_address(connection, dotted);
    if (has_address && peer_matches(dotted, sender)) return true;
    socket_end looked_up;
    const bool named = peer_address(connection, looked_up);
    if (named && peer_matches(looked_up, sender)) return true;
    if (has_address) {
        view.connection_turned_away(format_peer_number(named ? looked_up : dotted),
                                    format_peer_number(dotted));
    }
    return false;
}

}  // namespace

sender_wait wait_for_sender(CSocket* listening, const typed_peer_number& sender,
                            transfer_view& view) {
    sender_wait wait;
    for (;;) {
        // Listening again on every pass keeps the backlog at one.
        if (const int dead = dead_socket_error(listening)) {
            wait.result = sender_wait::outcome::listen_failed;
            wait.error = dead;
            return wait;
        }
        if (winsock::listen(listening->handle(), 1) == SOCKET_ERROR) {
            wait.result = sender_wait::outcome::listen_failed;
            wait.error = WSAGetLastError();
            return wait;
        }
        wait.connection.reset(new (std::nothrow) CSocket);
        if (!wait.connection) {
            wait.result = sender_wait::outcome::no_connection_socket;
            return wait;
        }
        if (!listening->Accept(*wait.connection)) {
            wait.result = sender_wait::outcome::accept_failed;
            wait.error = WSAGetLastError();
            return wait;
        }
        if (from_sender(*wait.connection, sender, view)) {
            // A sender with chunks in flight gets each acknowledgement as it leaves; for one
            // in flight it changes nothing, since no acknowledgement waits for another.
            wait.connection->SetNoDelay();
            return wait;
        }
        wait.connection->Close();
        wait.connection.reset();
    }
}
