#pragma once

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

struct own_number {
    std::optional<socket_end> end;  // none when the lookup failed
    std::u16string text;            // host:port, or "грешка"
    int error = 0;                  // the lookup's Windows Sockets code when it failed
};

// The own number of socket, which may be null (then the lookup fails with the last code).
own_number look_up_own_number(const CSocket* socket);
