#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/peer_number.h"

class CSocket;

// The socket a dialog (or halvik-cli) opens for its own number, and that number as it is shown.
// What to say about a failure is the caller's: the dialogs and the terminal word it
// differently.

struct own_socket {
    std::unique_ptr<CSocket> socket;  // null when it could not be allocated
    int error = 0;                    // the Windows Sockets code when Create failed, else 0
};

// A socket created on port (0: the system chooses). One that could not be created is still
// handed out, with the code; its handle is then no socket.
own_socket make_own_socket(unsigned port);

// How long a connection on a fixed port waits for the other side to close first.
inline constexpr std::chrono::milliseconds peer_close_limit{2000};

// Closes and frees the own socket (which may be null) made on port. On a fixed port the next
// attempt connects from that port to the same number again, which a TIME_WAIT of ours would
// refuse without TCP timestamps: so a connection lets the other side close first
// (CSocket::CloseAfterPeer) and the TIME_WAIT stays there, where a new connection may pass it.
// On a port the system chose the close is the plain one.
void close_own_socket(std::unique_ptr<CSocket>& socket, unsigned port);

struct own_number {
    std::optional<socket_end> end;  // none when the lookup failed
    std::u16string text;            // host:port, or "грешка"
    int error = 0;                  // the lookup's Windows Sockets code when it failed
};

// The own number of socket, which may be null (then the lookup fails with the last code).
own_number look_up_own_number(const CSocket* socket);
