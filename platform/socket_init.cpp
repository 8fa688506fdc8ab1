#include "platform/socket_init.h"

#include <csignal>

bool AfxSocketInit() {
    // Sends also pass MSG_NOSIGNAL; this covers every other write to a closed connection.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}
