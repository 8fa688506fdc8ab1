/*
 * Drives one end of a connection byte by byte, with no archive or keystream between.
 */
#include "tests/support/raw_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

void send_raw(CSocket& socket, const bytes& data) {
    if (data.empty()) return;
    // One Send must take everything; a short count fails the test and is not retried.
    ASSERT_EQ(socket.Send(data.data(), data.size()), static_cast<long>(data.size()));
}

bytes receive_raw(CSocket& socket, std::size_t n) {
    bytes data(n);
    std::size_t got = 0;
    while (got < n) {
        const long r = socket.Receive(data.data() + got, n - got);
        // An orderly end and an error both stop the loop, and the resize below trims the buffer to
        // what arrived.
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    data.resize(got);
    return data;
}

bytes receive_until_closed(CSocket& socket) {
    bytes data;
    std::uint8_t block[4096];
    for (;;) {
        const long r = socket.Receive(block, sizeof block);
        if (r <= 0) break;
        data.insert(data.end(), block, block + r);
    }
    return data;
}

void stop_sending(CSocket& socket) {
    ASSERT_EQ(::shutdown(socket.handle(), SHUT_WR), 0);
}

void reset(CSocket& socket) {
    // Lingering on with a zero timeout makes the close discard unsent data and send a reset.
    const linger abort_at_close{1, 0};
    ASSERT_EQ(::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &abort_at_close,
                           sizeof abort_at_close),
              0);
    socket.Close();
}
