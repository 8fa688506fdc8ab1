#pragma once

#include <memory>

#include "core/peer_number.h"
#include "platform/socket.h"

class transfer_view;

// The wait of a reception: listen, accept one connection after the other and close each that
// does not come from the typed sender number, until one does or a socket call fails. A
// connection whose name must be looked up to decide is held while the wait goes on; the
// names come from threads beside it (connection_sorter).
struct sender_wait {
    enum class outcome { accepted, listen_failed, no_connection_socket, accept_failed };
    outcome result = outcome::accepted;
    int error = 0;                        // the Windows Sockets code of a failed call
    std::unique_ptr<CSocket> connection;  // the sender's, or the one a failed accept was given
};

// listening may be null or hold no live socket: listen then fails with WSAENOTSOCK. Every
// connection turned away is told to view, on the calling thread.
sender_wait wait_for_sender(CSocket* listening, const typed_peer_number& sender,
                            transfer_view& view);
