/*
 * Opens and closes a socket and reads its local number, handing failures back as Windows Sockets
 * codes beside the result.
 */
#include "sessions/own_socket.h"

#include <new>

#include "platform/socket.h"
#include "sessions/messages.h"

own_socket make_own_socket(unsigned port) {
    // A failed allocation gives a null socket with error 0, so error alone does not prove success.
    own_socket made{std::unique_ptr<CSocket>(new (std::nothrow) CSocket)};
    if (made.socket && !made.socket->Create(port)) made.error = WSAGetLastError();
    return made;
}

void close_own_socket(std::unique_ptr<CSocket>& socket, unsigned port) {
    if (socket && port != 0) socket->CloseAfterPeer(peer_close_limit);
    socket.reset();
}

own_number look_up_own_number(const CSocket* socket) {
    socket_end end;
    if (socket && local_number(*socket, end)) return {end, format_peer_number(end)};
    return {std::nullopt, std::u16string(messages::no_own_number), WSAGetLastError()};
}
