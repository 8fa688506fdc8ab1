/*
 * Constant tables pair socket error codes with the message for each, one table per operation, plus
 * a second one for creating a socket during renewal. A code has meaning only together with its
 * operation, so the table must be picked first and the code sought in it. WSAEINVAL, for example,
 * speaks of an unbound or already connected socket after listen, of waiting that was not started
 * after accept, and of a wrong host address after connect. The tables do not share one order, as
 * WSANOTINITIALISED is last in three and first in the others, so a search cannot rely on sorting.
 */
#pragma once

#include <array>
#include <string_view>

#include "platform/socket_errors.h"

// The texts that turn a socket error code into words. Each operation has its own table: the
// same code reads differently after listen, accept and connect.

struct coded_message {
    // Occurs at most once within a table, so the first match is the only one. A duplicate would
    // make the text depend on the order of the entries.
    int code;
    // Views a string literal, which lives as long as the program, so copies of an entry stay
    // valid. A text built at run time would not have that guarantee.
    std::u16string_view text;
};

// Codes are Windows Sockets codes by name (platform/socket_errors.h).
inline constexpr std::array<coded_message, 10> listen_messages{{
    {WSAEINVAL, u"гнездото не е ограничено до адрес с връзка или е вече свързано"},
    {WSAEMFILE, u"не са валидни повече файлови описания"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEOPNOTSUPP, u"съответното гнездо не е от тип, който поддържа чакащата операция"},
    {WSAEADDRINUSE, u"опит беше направен да чака адрес, който се използва"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAENOBUFS, u"няма буферна памет"},
    {WSAEISCONN, u"гнездото е вече свързано"},
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
}};

// The array size is part of the type and has to change with the entries: one too many does not
// compile, while one too few compiles and leaves an entry with code 0 and an empty text.
inline constexpr std::array<coded_message, 10> accept_messages{{
    {WSAEFAULT, u"адресът е малък"},
    {WSAEINVAL, u"чакането не е задействано преди приемането"},
    {WSAEMFILE, u"опашката е празна преди запис за приемане и няма валидни описания"},
    {WSAEWOULDBLOCK, u"гнездото е означено като неблокиращо и няма връзки за приемане"},
    {WSAEINPROGRESS, u"блокиращо гнездово обаждане е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEOPNOTSUPP, u"посоченото гнездо не е от тип, който поддържа свързано - ориентирана услуга"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAENOBUFS, u"няма буферна памет"},
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
}};

// The wording for WSAECONNREFUSED is repeated literally in tests/ui/transfer_run_test.cpp, which
// expects it in the message box after a refused connection, so the two have to change together.
inline constexpr std::array<coded_message, 17> connect_messages{{
    {WSAEFAULT, u"дължината на адреса е неправилна"},
    {WSAEINVAL, u"грешен стопански адрес"},
    {WSAEMFILE, u"не са валидни повече файлови описания"},
    {WSAEWOULDBLOCK,
     u"гнездото е означено като неблокиращо и връзката не може да бъде завършена незабавно"},
    {WSAEINPROGRESS, u"блокиращо гнездово обаждане е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEDESTADDRREQ, u"изисква се адрес на получател"},
    {WSAEAFNOSUPPORT, u"адресите в посоченото семейство не могат да се използват с това гнездо"},
    {WSAEADDRINUSE, u"посоченият адрес вече се използва"},
    {WSAEADDRNOTAVAIL, u"посоченият адрес не е валиден от локалната машина"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAENETUNREACH, u"мрежата не може да бъде достигната от този стопанин в това време"},
    {WSAENOBUFS, u"няма буферна памет - гнездото не може да бъде свързано"},
    {WSAEISCONN, u"гнездото вече е свързано"},
    {WSAETIMEDOUT, u"времето за опит за връзка изтече без установяването на връзка"},
    {WSAECONNREFUSED, u"опитът за свързване беше отхвърлен"},
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
}};

// The dialog's own socket: Create failing when the dialog opens (caption "грешка") and in
// renew_socket (caption "error"), and the own-number lookup failing (caption "грешка").
inline constexpr std::array<coded_message, 9> create_startup_messages{{
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEAFNOSUPPORT, u"посоченото семейство от адреси не се поддържа"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAEMFILE, u"не са валидни повече файлови описания"},
    {WSAENOBUFS, u"няма буферна памет - гнездото не може да бъде създадено"},
    {WSAEPROTONOSUPPORT, u"посоченият порт не се поддържа"},
    {WSAEPROTOTYPE, u"посоченият порт е от грешен тип за това гнездо"},
    {WSAESOCKTNOSUPPORT, u"посоченият тип на гнездото не се поддържа в това адресно семейство"},
}};

// Lists the same nine codes in the same order as the startup table, in English to go with its
// caption. A code added to only one of them would leave the same Create failure with words at one
// moment and none at the other.
inline constexpr std::array<coded_message, 9> create_renewal_messages{{
    {WSANOTINITIALISED, u"a successful afxsocketinit must occur before using this api"},
    {WSAENETDOWN, u"the windows sockets implementation detected that the network subsystem failed"},
    {WSAEAFNOSUPPORT, u"the specified address family is not supported"},
    {WSAEINPROGRESS, u"a blocking windows sockets operation is in progress"},
    {WSAEMFILE, u"no more file descriptors are available"},
    {WSAENOBUFS, u"no buffer space is available - the socket cannot be created"},
    {WSAEPROTONOSUPPORT, u"the specified port is not supported"},
    {WSAEPROTOTYPE, u"the specified port is the wrong type for this socket"},
    {WSAESOCKTNOSUPPORT, u"the specified socket type is not supported in this address family"},
}};

// WSAEINVAL here says only that the socket has no bound address, without the already connected
// alternative that the listen text adds. WSAEFAULT reads as it does after accept, not as after
// connect.
inline constexpr std::array<coded_message, 6> lookup_messages{{
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEFAULT, u"адресът е малък"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEINVAL, u"гнездото не е ограничено до адрес с връзка"},
}};
