/*
 * Sends bytes through a store archive on one end of a loopback connection and reads them through a
 * load archive on the other, checking when bytes leave, how much a read gives and how failures are
 * raised. Written bytes are collected until Flush or Close sends them, while a read may take in
 * more than was asked and serve later reads from that. The archive tests make the connected pair
 * before the streams over it, so the sockets outlive the objects that point to them.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/socket_file.h"
#include "tests/support/loopback_pair.h"

namespace {

// The socket stream of one end: a socket file with a load and a store archive over it.
struct stream_end {
    explicit stream_end(CSocket& socket) : file(&socket) {}
    // Declared before the archives, which take its address: it is constructed first and destroyed
    // last.
    CSocketFile file;
    CArchive in{&file, CArchive::load};
    CArchive out{&file, CArchive::store};
};

// Ends the connection with a reset instead of an orderly close.
void reset(CSocket& socket) {
    // Lingering is on with a time of zero, so closing discards unsent data and sends a reset.
    linger abort_on_close{1, 0};
    ASSERT_EQ(
        setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close),
        0);
    socket.Close();
}

TEST(archive, flush_sends_what_was_collected) {
    loopback_pair pair;
    stream_end sender(pair.client), receiver(pair.server);
    sender.out.Write("abc", 3);
    sender.out.Write("de", 2);
    sender.out.Flush();
    char buffer[5];
    // The reader sees one run of five bytes; the boundary between the two writes is not carried
    // over.
    ASSERT_EQ(receiver.in.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
}

TEST(archive, a_small_read_takes_what_has_arrived_and_keeps_the_rest) {
    loopback_pair pair;
    stream_end sender(pair.client), receiver(pair.server);
    sender.out.Write("12345678", 8);
    sender.out.Flush();
    char byte;
    // This tells only about the archive's own buffer: the eight bytes may have reached the socket
    // already, but nothing has been read from it yet.
    EXPECT_TRUE(receiver.in.IsBufferEmpty());
    ASSERT_EQ(receiver.in.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '1');
    // The one-byte read took in all eight bytes, so seven are left for the next read.
    EXPECT_FALSE(receiver.in.IsBufferEmpty());
    char rest[7];
    ASSERT_EQ(receiver.in.Read(rest, 7), 7u);
    EXPECT_EQ(std::string(rest, 7), "2345678");
    EXPECT_TRUE(receiver.in.IsBufferEmpty());
}

TEST(archive, carries_more_than_the_socket_buffers_hold) {
    loopback_pair pair;
    std::vector<unsigned char> sent(4 << 20);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<unsigned char>(i * 7);
    // The writer needs its own thread: once the socket buffers are full, its sends wait until the
    // loop below reads.
    std::thread writer([&] {
        CSocketFile file(&pair.client);
        CArchive out(&file, CArchive::store);
        // Pieces that straddle the archive's buffer edge, and blocks of the buffer's size
        // and more, which go out directly when nothing is collected before them.
        const std::size_t pieces[] = {4096, 3000, 9000, 1, 65536, 4095, 288, 8192};
        // The pieces from 3000 to 288 add up to 81920, a multiple of 4096, so the 8192 piece and
        // the next round's 4096 each begin on a 4096 boundary. The last piece is cut to what
        // remains.
        for (std::size_t at = 0, i = 0; at < sent.size(); ++i) {
            const std::size_t piece = std::min(pieces[i % std::size(pieces)], sent.size() - at);
            out.Write(sent.data() + at, piece);
            at += piece;
        }
        // Close sends the tail still collected; without it the reader would wait for bytes that
        // never come.
        out.Close();
    });
    stream_end receiver(pair.server);
    std::vector<unsigned char> received(sent.size());
    std::size_t got = 0;
    while (got < received.size()) {
        std::size_t piece = std::min<std::size_t>(received.size() - got, got % 2 ? 100 : 9000);
        ASSERT_EQ(receiver.in.Read(received.data() + got, piece), piece);
        got += piece;
    }
    writer.join();
    EXPECT_EQ(received, sent);
}

TEST(archive, an_orderly_close_gives_a_short_read) {
    loopback_pair pair;
    {
        stream_end sender(pair.client);
        sender.out.Write("abc", 3);
        sender.out.Close();
    }
    pair.client.Close();
    stream_end receiver(pair.server);
    char buffer[8];
    // The request for eight ends early with the three bytes sent before the close. The next read
    // gives zero, so an orderly end is not an error.
    EXPECT_EQ(receiver.in.Read(buffer, 8), 3u);
    EXPECT_EQ(receiver.in.Read(buffer, 8), 0u);
}

TEST(archive, a_reset_connection_raises_the_socket_error) {
    loopback_pair pair;
    reset(pair.client);
    stream_end receiver(pair.server);
    char buffer[8];
    try {
        receiver.in.Read(buffer, 8);
        FAIL() << "the read succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), WSAECONNRESET);
        EXPECT_TRUE(error.is_socket_error());
    }
    // Sending to the peer that has gone is the same error.
    receiver.out.Write("x", 1);
    // Linux answers a send on a connection whose reset was already reported with EPIPE, yet the
    // caller must see the same code as for the read.
    try {
        receiver.out.Flush();
        FAIL() << "the flush succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), WSAECONNRESET);
    }
    // What failed to go out is not sent again by the close.
    EXPECT_NO_THROW(receiver.out.Close());
}

TEST(archive, destruction_without_close_sends_nothing) {
    loopback_pair pair;
    {
        stream_end sender(pair.client);
        // These four bytes are only collected when the scope ends, and the destructor drops them.
        sender.out.Write("lost", 4);
    }
    // Closing the socket lets the read below return zero instead of waiting for data.
    pair.client.Close();
    stream_end receiver(pair.server);
    char buffer[4];
    EXPECT_EQ(receiver.in.Read(buffer, 4), 0u);
}

TEST(archive, a_closed_archive_raises) {
    loopback_pair pair;
    stream_end end(pair.client);
    end.in.Close();
    end.out.Close();
    char byte;
    EXPECT_THROW(end.in.Read(&byte, 1), CFileException);
    EXPECT_THROW(end.out.Write("x", 1), CFileException);
    EXPECT_THROW(end.out.Flush(), CFileException);
}

TEST(socket_file, without_a_socket_raises) {
    // A null socket is accepted here, and the error comes with the first use.
    CSocketFile file(nullptr);
    char byte;
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
    EXPECT_THROW(file.Write("x", 1), CFileException);
}

}  // namespace
