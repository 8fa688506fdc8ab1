/*
 * Maps socket error codes to the texts shown for them. Three fixed tables serve socket creation at
 * start-up, creation after a run, and the own-number lookup; other files reach them through spans,
 * and text_for searches whichever span it is given.
 */
#include "ui/socket_messages.h"

#include <array>

#include "platform/socket_errors.h"

namespace {

// The row count is written out: with one too few the table does not compile, with one too many it
// gains a row of code 0 and empty text.
constexpr std::array<error_text, 9> startup{{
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

// Holds the same nine codes as the start-up table, so a code added to one belongs in the other
// too.
constexpr std::array<error_text, 9> renewal{{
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

// Shares only three codes with the creation tables: WSANOTINITIALISED, WSAENETDOWN and
// WSAEINPROGRESS.
constexpr std::array<error_text, 6> lookup{{
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEFAULT, u"адресът е малък"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEINVAL, u"гнездото не е ограничено до адрес с връзка"},
}};

}  // namespace

// The arrays have static storage, so these views stay valid for the whole program.
const std::span<const error_text> create_startup_texts{startup};
const std::span<const error_text> create_renewal_texts{renewal};
const std::span<const error_text> lookup_texts{lookup};

// Returns the first row that matches. WSAEMFILE, for example, has a text in the start-up table,
// but in the lookup table the loop runs out and the result is empty.
std::u16string_view text_for(std::span<const error_text> table, int code) {
    for (const error_text& row : table) {
        if (row.code == code) return row.text;
    }
    return {};
}
