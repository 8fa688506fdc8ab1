#pragma once

#include <string>

// Socket error codes in Windows Sockets numbering, so that the message tables of the
// dialogs keep the codes their texts were written for. errno is translated once, here.

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    // Name-service failures (getnameinfo).
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
};

// The last socket error of the calling thread; every failing call of the layer sets it.
int WSAGetLastError();
void WSASetLastError(int code);

// The Windows Sockets code that stands for an errno value. 0 stays 0; an errno with no
// counterpart becomes unmapped_error_base + errno, a code that no message table holds.
inline constexpr int unmapped_error_base = 19000;
int wsa_code_from_errno(int error_number);

// The system's own words for what a socket error code stands for, in the user's language
// where the C library has them; empty for a code that stands for no system error.
std::string socket_error_reason(int code);

// Sets the thread's last socket error from errno and returns SOCKET_ERROR.
int set_last_error_from_errno();
