/*
 * Turns the return codes of a CSocket into exceptions for code that wants a plain byte stream.
 * Both transfer calls check for a detached socket first, then report SOCKET_ERROR with the socket
 * layer's last error.
 */
#include "platform/socket_file.h"

#include <string>

#include "platform/file.h"
#include "platform/socket.h"

namespace {

[[noreturn]] void raise(int code, const char* action) {
    throw CFileException(code, std::string(action) + ": socket error " + std::to_string(code),
                         true);
}

}  // namespace

// Archive-compatible mode is the only mode there is here.
CSocketFile::CSocketFile(CSocket* socket, bool /*archive_compatible*/) : socket_(socket) {}

std::size_t CSocketFile::Read(void* buffer, std::size_t count) {
    if (socket_ == nullptr) raise(WSAENOTSOCK, "receive");
    long n = socket_->Receive(buffer, count);
    // The count stays signed until SOCKET_ERROR is ruled out; cast first, it would look like a
    // huge length.
    if (n == SOCKET_ERROR) raise(WSAGetLastError(), "receive");
    return static_cast<std::size_t>(n);
}

void CSocketFile::Write(const void* buffer, std::size_t count) {
    if (socket_ == nullptr) raise(WSAENOTSOCK, "send");
    if (socket_->Send(buffer, count) == SOCKET_ERROR) raise(WSAGetLastError(), "send");
}
