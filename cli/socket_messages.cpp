#include "cli/socket_messages.h"

#include <string>

#include "core/text.h"
#include "platform/socket_errors.h"

namespace {

struct code_text {
    int code;
    const char16_t* text;
};

constexpr code_text creation_table[] = {
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEAFNOSUPPORT, u"посоченото семейство от адреси не се поддържа"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAEMFILE, u"не са валидни повече файлови описания"},
    {WSAENOBUFS, u"няма буферна памет - гнездото не може да бъде създадено"},
    {WSAEPROTONOSUPPORT, u"посоченият порт не се поддържа"},
    {WSAEPROTOTYPE, u"посоченият порт е от грешен тип за това гнездо"},
    {WSAESOCKTNOSUPPORT, u"посоченият тип на гнездото не се поддържа в това адресно семейство"},
};

constexpr code_text lookup_table[] = {
    {WSANOTINITIALISED, u"успешно afxsocketinit трябва да се появи преди използването на това api"},
    {WSAENETDOWN, u"мрежовата подсистема се провали"},
    {WSAEFAULT, u"адресът е малък"},
    {WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
    {WSAENOTSOCK, u"описанието не е гнездо"},
    {WSAEINVAL, u"гнездото не е ограничено до адрес с връзка"},
};

template <std::size_t n>
std::u16string find(const code_text (&table)[n], int code) {
    for (const code_text& entry : table)
        if (entry.code == code) return entry.text;
    return {};
}

}  // namespace

std::u16string socket_creation_message(int code) {
    return find(creation_table, code);
}
std::u16string socket_lookup_message(int code) {
    return find(lookup_table, code);
}

std::u16string socket_error_fallback(int code) {
    return u"грешка " + from_utf8(std::to_string(code));
}
