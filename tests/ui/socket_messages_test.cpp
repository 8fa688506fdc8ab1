// The transfer dialogs' socket error tables, row by row, and codes that no table holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/socket_errors.h"
#include "sessions/messages.h"

namespace {

// One expectation: looking code up in table gives text. The table is a span, a view that owns
// nothing, so the array behind it must outlive the row.
struct row {
    const char* table_name;
    std::span<const coded_message> table;
    int code;
    std::u16string_view text;  // empty: no message
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// row. A failing row is then printed as, say, "lookup -2" instead of as raw bytes.
void PrintTo(const row& r, std::ostream* os) {
    *os << r.table_name << " " << r.code;
}

class socket_messages_test : public testing::TestWithParam<row> {};

TEST_P(socket_messages_test, code_gives_its_text) {
    // value_or turns a missing message into empty text, so one comparison serves both the rows
    // with a text and those without. The expected view is copied into a string to give both sides
    // the same type.
    EXPECT_EQ(std::u16string(message_for(GetParam().table, GetParam().code).value_or(u"")),
              std::u16string(GetParam().text));
}

// Short names for the three tables under test; the spans only view them, so a change to a table
// reaches the rows below without a copy to update.
const std::span<const coded_message> startup = create_startup_messages;
const std::span<const coded_message> renewal = create_renewal_messages;
const std::span<const coded_message> lookup = lookup_messages;

// Nine codes with a text, then four that must give none: two real socket errors this table leaves
// out, a code just above unmapped_error_base, and 0.
INSTANTIATE_TEST_SUITE_P(
    startup, socket_messages_test,
    testing::Values(
        row{"startup", startup, WSANOTINITIALISED,
            u"успешно afxsocketinit трябва да се появи преди използването на това api"},
        row{"startup", startup, WSAENETDOWN, u"мрежовата подсистема се провали"},
        row{"startup", startup, WSAEAFNOSUPPORT, u"посоченото семейство от адреси не се поддържа"},
        row{"startup", startup, WSAEINPROGRESS, u"блокираща гнездова операция е в процес"},
        row{"startup", startup, WSAEMFILE, u"не са валидни повече файлови описания"},
        row{"startup", startup, WSAENOBUFS,
            u"няма буферна памет - гнездото не може да бъде създадено"},
        row{"startup", startup, WSAEPROTONOSUPPORT, u"посоченият порт не се поддържа"},
        row{"startup", startup, WSAEPROTOTYPE, u"посоченият порт е от грешен тип за това гнездо"},
        row{"startup", startup, WSAESOCKTNOSUPPORT,
            u"посоченият тип на гнездото не се поддържа в това адресно семейство"},
        row{"startup", startup, WSAEINTR, u""}, row{"startup", startup, WSAEINVAL, u""},
        row{"startup", startup, unmapped_error_base + 1, u""}, row{"startup", startup, 0, u""}));

// The same nine codes as in the startup table, here with English texts. Swapping the two tables
// would therefore fail on the wording, not on a missing code.
INSTANTIATE_TEST_SUITE_P(
    renewal, socket_messages_test,
    testing::Values(
        row{"renewal", renewal, WSANOTINITIALISED,
            u"a successful afxsocketinit must occur before using this api"},
        row{"renewal", renewal, WSAENETDOWN,
            u"the windows sockets implementation detected that the network subsystem failed"},
        row{"renewal", renewal, WSAEAFNOSUPPORT, u"the specified address family is not supported"},
        row{"renewal", renewal, WSAEINPROGRESS,
            u"a blocking windows sockets operation is in progress"},
        row{"renewal", renewal, WSAEMFILE, u"no more file descriptors are available"},
        row{"renewal", renewal, WSAENOBUFS,
            u"no buffer space is available - the socket cannot be created"},
        row{"renewal", renewal, WSAEPROTONOSUPPORT, u"the specified port is not supported"},
        row{"renewal", renewal, WSAEPROTOTYPE,
            u"the specified port is the wrong type for this socket"},
        row{"renewal", renewal, WSAESOCKTNOSUPPORT,
            u"the specified socket type is not supported in this address family"},
        row{"renewal", renewal, WSAEACCES, u""}, row{"renewal", renewal, WSAEFAULT, u""}));

// WSAEINVAL has a text here but none in the startup table, and WSAEFAULT has one here but none in
// the renewal table; -2 checks that a negative code simply finds nothing.
INSTANTIATE_TEST_SUITE_P(
    lookup, socket_messages_test,
    testing::Values(row{"lookup", lookup, WSANOTINITIALISED,
                        u"успешно afxsocketinit трябва да се появи преди използването на това api"},
                    row{"lookup", lookup, WSAENETDOWN, u"мрежовата подсистема се провали"},
                    row{"lookup", lookup, WSAEFAULT, u"адресът е малък"},
                    row{"lookup", lookup, WSAEINPROGRESS,
                        u"блокираща гнездова операция е в процес"},
                    row{"lookup", lookup, WSAENOTSOCK, u"описанието не е гнездо"},
                    row{"lookup", lookup, WSAEINVAL, u"гнездото не е ограничено до адрес с връзка"},
                    // The same code has a text in one table and none in another.
                    row{"lookup", lookup, WSAEMFILE, u""}, row{"lookup", lookup, WSAENOBUFS, u""},
                    row{"lookup", lookup, -2, u""}));

}  // namespace
