#include "platform/socket_errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace {

// Starts at 0 in each thread and changes only through WSASetLastError, so a success does not clear
// an older error.
thread_local int last_error = 0;

// errno values by meaning, with the Windows Sockets code that says the same thing. EPIPE is a
// send to a peer that has gone, which Windows Sockets reports as a reset connection.
constexpr std::pair<int, int> errno_to_wsa[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {ENOTSOCK, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

}  // namespace

int WSAGetLastError() {
    return last_error;
}

void WSASetLastError(int code) {
    last_error = code;
}

int wsa_code_from_errno(int error_number) {
    // Caught before the fallback, which would turn 0 into 19000.
    if (error_number == 0) return 0;
    // The first match wins, so two names for one errno value, as EAGAIN and EWOULDBLOCK are on
    // Linux, do no harm.
    for (const auto& [from, to] : errno_to_wsa) {
        if (from == error_number) return to;
    }
    // ENOENT, which is 2 on Linux, has no entry and becomes 19002.
    return unmapped_error_base + error_number;
}

std::string socket_error_reason(int code) {
    if (code > unmapped_error_base)
        return std::system_category().message(code - unmapped_error_base);
    for (const auto& [from, to] : errno_to_wsa) {
        if (to == code) return std::system_category().message(from);
    }
    return {};
}

// Call it before anything else can change errno. The fixed result lets a caller fail in a single
// return statement.
int set_last_error_from_errno() {
    WSASetLastError(wsa_code_from_errno(errno));
    return SOCKET_ERROR;
}
