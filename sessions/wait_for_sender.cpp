#include "sessions/wait_for_sender.h"

#include <new>

#include "platform/winsock.h"
#include "sessions/run_steps.h"

namespace {

bool from_sender(const CSocket& connection, const typed_peer_number& sender) {
    socket_end remote;
    return peer_address(connection, remote) && peer_matches(remote, sender);
}

}  // namespace

sender_wait wait_for_sender(CSocket* listening, const typed_peer_number& sender) {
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
        if (from_sender(*wait.connection, sender)) {
            // A sender with chunks in flight gets each acknowledgement as it leaves; for one
            // in flight it changes nothing, since no acknowledgement waits for another.
            wait.connection->SetNoDelay();
            return wait;
        }
        wait.connection->Close();
        wait.connection.reset();
    }
}
