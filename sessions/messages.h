#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/socket_errors.h"

// The texts the transfer runs show, and the tables that turn a socket error code into a text.
// Each operation has its own table: the same code reads differently after listen, accept and
// connect.

namespace messages {

inline constexpr std::u16string_view no_file_chosen = u"трябва да избереш файл";
inline constexpr std::u16string_view file_cannot_be_opened = u"грешка при отварянето на файла";
inline constexpr std::u16string_view file_cannot_be_deleted = u"файлът не може да бъде изтрит";
inline constexpr std::u16string_view no_connection_socket =
    u"грешка при заделянето на свързано гнездо";
inline constexpr std::u16string_view communication_error = u"грешка в комуникацията";
inline constexpr std::u16string_view file_write_error = u"грешка при записа на данни във файла";
inline constexpr std::u16string_view file_read_error = u"грешка при четенето на данни от файла";
// Shown in place of the own number when it cannot be looked up.
inline constexpr std::u16string_view no_own_number = u"грешка";
inline constexpr std::u16string_view socket_not_allocated = u"грешка при заделянето на гнездото";

}  // namespace messages

struct coded_message {
    int code;
    std::u16string_view text;
};

// Codes are Windows Sockets numbers (platform/socket_errors.h).
inline constexpr std::array<coded_message, 10> listen_messages{{
    {10022, u"гнездото не е ограничено до адрес с връзка или е вече свързано"},
    {10024, u"не са валидни повече файлови описания"},
    {10036, u"блокираща гнездова операция е в процес"},
    {10038, u"описанието не е гнездо"},
    {10045, u"съответното гнездо не е от тип, който поддържа чакащата операция"},
    {10048, u"опит беше направен да чака адрес, който се използва"},
    {10050, u"мрежовата подсистема се провали"},
    {10055, u"няма буферна памет"},
    {10056, u"гнездото е вече свързано"},
    {10093, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
}};

inline constexpr std::array<coded_message, 10> accept_messages{{
    {10014, u"адресът е малък"},
    {10022, u"чакането не е задействано преди приемането"},
    {10024, u"опашката е празна преди запис за приемане и няма валидни описания"},
    {10035, u"гнездото е означено като неблокиращо и няма връзки за приемане"},
    {10036, u"блокиращо гнездово обаждане е в процес"},
    {10038, u"описанието не е гнездо"},
    {10045, u"посоченото гнездо не е от тип, който поддържа свързано - ориентирана услуга"},
    {10050, u"мрежовата подсистема се провали"},
    {10055, u"няма буферна памет"},
    {10093, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
}};

inline constexpr std::array<coded_message, 17> connect_messages{{
    {10014, u"дължината на адреса е неправилна"},
    {10022, u"грешен стопански адрес"},
    {10024, u"не са валидни повече файлови описания"},
    {10035, u"гнездото е означено като неблокиращо и връзката не може да бъде завършена незабавно"},
    {10036, u"блокиращо гнездово обаждане е в процес"},
    {10038, u"описанието не е гнездо"},
    {10039, u"изисква се адрес на получател"},
    {10047, u"адресите в посоченото семейство не могат да се използват с това гнездо"},
    {10048, u"посоченият адрес вече се използва"},
    {10049, u"посоченият адрес не е валиден от локалната машина"},
    {10050, u"мрежовата подсистема се провали"},
    {10051, u"мрежата не може да бъде достигната от този стопанин в това време"},
    {10055, u"няма буферна памет - гнездото не може да бъде свързано"},
    {10056, u"гнездото вече е свързано"},
    {10060, u"времето за опит за връзка изтече без установяването на връзка"},
    {10061, u"опитът за свързване беше отхвърлен"},
    {10093, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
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

inline constexpr std::array<coded_message, 6> lookup_messages{{
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEFAULT, u"адресът е малък"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEINVAL, u"гнездото не е ограничено до адрес с връзка"},
}};

// The table's text for code; nothing for a code the table does not hold.
std::optional<std::u16string_view> message_for(std::span<const coded_message> table, int code);
