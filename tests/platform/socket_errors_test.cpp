/*
 * Checks how system error numbers become Winsock codes, and that the last error is kept per
 * thread. A table of rows feeds one parameterised test, which passes each errno value to the
 * mapping and compares the result; a separate test reads the last error from a second thread.
 */
#include "platform/socket_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

struct errno_case {
    const char* name;
    int error_number;
    int code;
};

// The # operator takes the argument unexpanded, so CASE(EINTR, 10004) is named "EINTR" and not by
// its number.
#define CASE(error_number, code)          \
    errno_case {                          \
#error_number, error_number, code \
    }

class errno_mapping : public testing::TestWithParam<errno_case> {};

TEST_P(errno_mapping, gives_the_code_of_the_same_meaning) {
    EXPECT_EQ(wsa_code_from_errno(GetParam().error_number), GetParam().code);
}

// Row names become test names, so each must be unique and made of letters, digits or underscores.
// Zero is written out because CASE would name it "0".
INSTANTIATE_TEST_SUITE_P(
    table, errno_mapping,
    testing::Values(
        errno_case{"none", 0, 0}, CASE(EINTR, 10004), CASE(EBADF, 10038), CASE(ENOTSOCK, 10038),
        CASE(EACCES, 10013), CASE(EFAULT, 10014), CASE(EINVAL, 10022), CASE(EMFILE, 10024),
        CASE(ENFILE, 10024), CASE(EAGAIN, 10035), CASE(EINPROGRESS, 10036), CASE(EALREADY, 10037),
        CASE(EDESTADDRREQ, 10039), CASE(EMSGSIZE, 10040), CASE(EPROTOTYPE, 10041),
        CASE(ENOPROTOOPT, 10042), CASE(EPROTONOSUPPORT, 10043), CASE(ESOCKTNOSUPPORT, 10044),
        CASE(EOPNOTSUPP, 10045), CASE(EPFNOSUPPORT, 10046), CASE(EAFNOSUPPORT, 10047),
        CASE(EADDRINUSE, 10048), CASE(EADDRNOTAVAIL, 10049), CASE(ENETDOWN, 10050),
        CASE(ENETUNREACH, 10051), CASE(ENETRESET, 10052), CASE(ECONNABORTED, 10053),
        CASE(ECONNRESET, 10054), CASE(EPIPE, 10054), CASE(ENOBUFS, 10055), CASE(ENOMEM, 10055),
        CASE(EISCONN, 10056), CASE(ENOTCONN, 10057), CASE(ESHUTDOWN, 10058), CASE(ETIMEDOUT, 10060),
        CASE(ECONNREFUSED, 10061), CASE(ENAMETOOLONG, 10063), CASE(EHOSTDOWN, 10064),
        CASE(EHOSTUNREACH, 10065),
        // No counterpart: a code that no message table holds.
        CASE(ENOENT, unmapped_error_base + ENOENT), CASE(EIO, unmapped_error_base + EIO)),
    [](const testing::TestParamInfo<errno_case>& info) { return info.param.name; });

#undef CASE

TEST(last_error, belongs_to_the_thread_that_set_it) {
    WSASetLastError(WSAECONNREFUSED);
    // Starts at -1 so that the 0 expected below must come from the new thread.
    int seen_elsewhere = -1;
    std::thread([&] { seen_elsewhere = WSAGetLastError(); }).join();
    EXPECT_EQ(seen_elsewhere, 0);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

}  // namespace
