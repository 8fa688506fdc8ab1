#include "sessions/wait_for_sender.h"

#include <new>

#include "platform/connection_wait.h"
#include "platform/winsock.h"
#include "sessions/connection_sorter.h"
#include "sessions/run_steps.h"
#include "sessions/transfer_view.h"

namespace {

sender_wait failed(sender_wait wait, sender_wait::outcome outcome, int error) {
    wait.result = outcome;
    wait.error = error;
    return wait;
}

// A sender with chunks in flight gets each acknowledgement as it leaves; for one in flight it
// changes nothing, since no acknowledgement waits for another.
sender_wait accepted(sender_wait wait) {
    wait.connection->SetNoDelay();
    return wait;
}

}  // namespace

sender_wait wait_for_sender(CSocket* listening, const typed_peer_number& sender,
                            transfer_view& view) {
    sender_wait wait;
    connection_sorter sorter(sender, view);
    for (;;) {
        // Listening again on every pass keeps the backlog at one.
        if (const int dead = dead_socket_error(listening))
            return failed(std::move(wait), sender_wait::outcome::listen_failed, dead);
        if (winsock::listen(listening->handle(), 1) == SOCKET_ERROR)
            return failed(std::move(wait), sender_wait::outcome::listen_failed, WSAGetLastError());
        if (!wait.connection) {
            wait.connection.reset(new (std::nothrow) CSocket);
            if (!wait.connection)
                return failed(std::move(wait), sender_wait::outcome::no_connection_socket, 0);
        }
        // Names that come decide the connections held for them, while the next connection is
        // taken as soon as it arrives.
        switch (wait_for_connection(*listening, sorter.answered())) {
            case connection_wait_end::woken:
                if (std::unique_ptr<CSocket> found = sorter.take_answers()) {
                    wait.connection = std::move(found);
                    return accepted(std::move(wait));
                }
                continue;
            case connection_wait_end::cancelled:
            case connection_wait_end::failed:
                return failed(std::move(wait), sender_wait::outcome::accept_failed,
                              WSAGetLastError());
            case connection_wait_end::connection:
                break;
        }
        // A connection waits, so this takes it without waiting; should it have gone meanwhile,
        // the accept waits for the next one, which the system keeps in the backlog.
        if (!listening->Accept(*wait.connection))
            return failed(std::move(wait), sender_wait::outcome::accept_failed, WSAGetLastError());
        if (sorter.take(wait.connection)) return accepted(std::move(wait));
    }
}
