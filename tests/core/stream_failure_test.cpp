#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>

#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/cancel_scope.h"
#include "platform/file.h"
#include "platform/socket_errors.h"
#include "platform/socket_file.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/raw_socket.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_loops.h"
#include "tests/support/wire_bytes.h"

// Each loop against a raw peer that the test scripts byte by byte over a real connection.

namespace {

class RawPeerFixture : public testing::Test {
  protected:
    temp_folder dir;
    loopback_pair connection;
    const std::filesystem::path source = dir / "source.bin";
    const std::filesystem::path target = dir / "target.bin";
};

struct sender_script {
    const char* name;
    std::size_t header_bytes;  // how much of the 8-byte header goes out
    std::uint64_t size;        // what the header says
    std::size_t body;          // content bytes that go out after it
    receive_outcome outcome;
    std::size_t acks;
    std::size_t stored;
};

std::ostream& operator<<(std::ostream& out, const sender_script& s) {
    return out << s.name;
}

class ReceiverAgainstRawSender : public RawPeerFixture,
                                 public testing::WithParamInterface<sender_script> {};

// The raw sender sends its whole script at once, then ends its side in order and reads what
// comes back until the receiver closes.
TEST_P(ReceiverAgainstRawSender, AcknowledgesAndStoresOnlyWholeChunks) {
    const sender_script& script = GetParam();
    const bytes content = pattern_bytes(script.body);
    bytes wire = expected_header(script.size);
    wire.resize(script.header_bytes);
    const bytes body = scrambled(content);
    wire.insert(wire.end(), body.begin(), body.end());

    auto receiver = in_thread([&] { return run_receive_loop(connection.server, target); });
    CSocket& peer = connection.client;
    send_raw(peer, wire);
    stop_sending(peer);
    const bytes acks = receive_until_closed(peer);

    EXPECT_EQ(receiver.get().outcome, script.outcome);
    EXPECT_EQ(acks, bytes(script.acks, 1));
    EXPECT_TRUE(read_bytes(target) == bytes(content.begin(), content.begin() + script.stored));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReceiverAgainstRawSender,
    testing::Values(
        sender_script{"NothingAtAll", 0, 0, 0, receive_outcome::header_short, 0, 0},
        sender_script{"HeaderCutShort", 5, 100, 0, receive_outcome::header_short, 0, 0},
        sender_script{"EmptyFile", 8, 0, 0, receive_outcome::done, 1, 0},
        sender_script{"ClosedBeforeTheFirstChunk", 8, 100, 0, receive_outcome::chunk_short, 1, 0},
        sender_script{"ClosedInTheFirstChunk", 8, 10000, 4095, receive_outcome::chunk_short, 1, 0},
        sender_script{"ClosedInTheSecondChunk", 8, 10000, 4096 + 100, receive_outcome::chunk_short,
                      2, 4096},
        // Nothing checks the size: a header that promises more is waited for to the end.
        sender_script{"HeaderPromisesMore", 8, 8192, 4096, receive_outcome::chunk_short, 2, 4096},
        sender_script{"HeaderPromisesATebibyte", 8, 1ull << 40, 2 * 4096,
                      receive_outcome::chunk_short, 3, 2 * 4096},
        sender_script{"EverythingArrives", 8, 4097, 4097, receive_outcome::done, 3, 4097}),
    [](const testing::TestParamInfo<sender_script>& info) { return std::string(info.param.name); });

struct receiver_script {
    const char* name;
    std::size_t size;
    bytes acks;  // sent one after the other, each after reading what it acknowledges
    send_outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const receiver_script& s) {
    return out << s.name;
}

class SenderAgainstRawReceiver : public RawPeerFixture,
                                 public testing::WithParamInterface<receiver_script> {};

// The raw receiver reads the header, and after each ack of its script the next chunk; when
// the script runs out, it ends its side in order.
TEST_P(SenderAgainstRawReceiver, CountsAnyByteAsAnAcknowledgement) {
    const receiver_script& script = GetParam();
    const bytes content = pattern_bytes(script.size);
    write_bytes(source, content);
    const bytes wire = scrambled(content);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    CSocket& peer = connection.server;
    EXPECT_EQ(receive_raw(peer, 8), expected_header(script.size));
    std::size_t done = 0;
    for (std::uint8_t ack : script.acks) {
        send_raw(peer, {ack});
        const std::size_t n = chunk_size(script.size, done);
        EXPECT_EQ(receive_raw(peer, n), bytes(wire.begin() + done, wire.begin() + done + n));
        done += n;
    }
    stop_sending(peer);

    EXPECT_EQ(sender.get().outcome, script.outcome);
    EXPECT_TRUE(receive_until_closed(peer).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SenderAgainstRawReceiver,
    testing::Values(
        receiver_script{"NoAckForTheHeader", 4097, {}, send_outcome::header_not_acknowledged},
        receiver_script{
            "NoAckForTheHeaderOfAnEmptyFile", 0, {}, send_outcome::header_not_acknowledged},
        receiver_script{"NoAckForTheFirstChunk", 4097, {1}, send_outcome::chunk_not_acknowledged},
        receiver_script{"NoAckForTheLastChunk", 4097, {1, 1}, send_outcome::chunk_not_acknowledged},
        receiver_script{"AckValuesZero", 4097, {0x00, 0x00, 0x00}, send_outcome::done},
        receiver_script{"AckValuesMixed", 4097, {0xFF, 0x00, 0x7F}, send_outcome::done},
        receiver_script{"EmptyFileTakesOneAck", 0, {0xFF}, send_outcome::done}),
    [](const testing::TestParamInfo<receiver_script>& info) {
        return std::string(info.param.name);
    });

// The loop takes the length once at the start; the raw receiver cuts the file down after the
// header and before it acknowledges, so the second chunk's read comes back short.
TEST_F(RawPeerFixture, FileThatEndsBeforeItsLengthStopsTheSenderBeforeTheChunk) {
    const bytes content = pattern_bytes(10000);
    write_bytes(source, content);
    const bytes wire = scrambled(content);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    CSocket& peer = connection.server;
    EXPECT_EQ(receive_raw(peer, 8), expected_header(10000));
    std::filesystem::resize_file(source, 5000);
    send_raw(peer, {1});
    EXPECT_EQ(receive_raw(peer, 4096), bytes(wire.begin(), wire.begin() + 4096));
    send_raw(peer, {1});

    const auto sent = sender.get();
    EXPECT_EQ(sent.outcome, send_outcome::file_read_short);
    EXPECT_EQ(sent.positions, std::vector<int>{0});
    EXPECT_TRUE(receive_until_closed(peer).empty());
}

TEST_F(RawPeerFixture, ResetWhileTheSenderWaitsForAnAckRaisesTheSocketError) {
    write_bytes(source, pattern_bytes(100));
    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    CSocket& peer = connection.server;
    EXPECT_EQ(receive_raw(peer, 8), expected_header(100));
    reset(peer);
    try {
        sender.get();
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_TRUE(e.is_socket_error());
        EXPECT_EQ(e.cause(), WSAECONNRESET);
    }
}

TEST_F(RawPeerFixture, ResetWhileTheReceiverWaitsForAChunkRaisesTheSocketError) {
    auto receiver = in_thread([&] { return run_receive_loop(connection.server, target); });
    CSocket& peer = connection.client;
    send_raw(peer, expected_header(100));
    EXPECT_EQ(receive_raw(peer, 1), bytes{1});
    reset(peer);
    try {
        receiver.get();
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_TRUE(e.is_socket_error());
        EXPECT_EQ(e.cause(), WSAECONNRESET);
    }
}

// A full disk: a chunk's acknowledgement has already left when its write fails, but for the
// last chunk's, which waits until the file is stored.
class FileErrorWhileStoring : public RawPeerFixture,
                              public testing::WithParamInterface<std::size_t> {};

TEST_P(FileErrorWhileStoring, RaisesOutOfTheReceiver) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::size_t size = GetParam();
    auto receiver = in_thread([&] { return run_receive_loop(connection.server, "/dev/full"); });
    CSocket& peer = connection.client;
    send_raw(peer, expected_header(size));
    // The first chunk only: nothing is left unread when the receiver gives up, so its close
    // is an orderly one that leaves the acknowledgements readable.
    bytes first = scrambled(pattern_bytes(size));
    first.resize(std::min<std::size_t>(size, 4096));
    send_raw(peer, first);
    stop_sending(peer);
    // The header's, and the first chunk's when it was not the last.
    EXPECT_EQ(receive_until_closed(peer), bytes(size > 4096 ? 2 : 1, 1));
    try {
        receiver.get();
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_FALSE(e.is_socket_error());
        EXPECT_EQ(e.cause(), ENOSPC);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileErrorWhileStoring, testing::Values(100, 4096 + 100));

// The step the receiver takes before its last acknowledgement: it sees the whole file, and
// what it does decides whether that acknowledgement leaves.
enum class arrival_kind { stores, fails, cancels_after_storing };

class checking_arrival final : public file_arrival {
  public:
    checking_arrival(CFile& file, arrival_kind kind, cancel_token& cancel)
        : file_(file), kind_(kind), cancel_(cancel) {}
    void store_file() override {
        ++calls;
        length_seen = file_.GetLength();
        if (kind_ == arrival_kind::fails) throw CFileException(ENOSPC, "store");
        if (kind_ == arrival_kind::cancels_after_storing) cancel_.request();
    }
    int calls = 0;
    std::uint64_t length_seen = 0;

  private:
    CFile& file_;
    arrival_kind kind_;
    cancel_token& cancel_;
};

class LastAcknowledgement
    : public RawPeerFixture,
      public testing::WithParamInterface<std::tuple<std::size_t, arrival_kind>> {};

TEST_P(LastAcknowledgement, LeavesOnlyOnceTheFileIsStored) {
    const auto [size, kind] = GetParam();
    CFile file;
    ASSERT_TRUE(file.Open(target.string(), CFile::modeWrite | CFile::modeCreate));
    cancel_token cancel;
    checking_arrival arrival(file, kind, cancel);
    auto receiver = in_thread([&] {
        cancel_scope scope(cancel);
        struct closer {
            CSocket& socket;
            ~closer() { socket.Close(); }
        } close_at_end{connection.server};
        CSocketFile stream(&connection.server);
        CArchive load(&stream, CArchive::load, load_buffer_size);
        CArchive store(&stream, CArchive::store);
        keystream_state keystream;
        keystream_seed(keystream);
        recording_bar bar;
        return receive_stream(file, load, store, keystream, bar, arrival);
    });
    CSocket& peer = connection.client;
    send_raw(peer, expected_header(size));
    send_raw(peer, scrambled(pattern_bytes(size)));
    stop_sending(peer);
    const std::size_t chunks = (size + 4095) / 4096;
    const bool stored = kind != arrival_kind::fails;
    EXPECT_EQ(receive_until_closed(peer), bytes(stored ? 1 + chunks : chunks, 1));
    if (stored) {
        EXPECT_EQ(receiver.get(), receive_outcome::done);
    } else {
        EXPECT_THROW(receiver.get(), CFileException);
    }
    EXPECT_EQ(arrival.calls, 1);
    EXPECT_EQ(arrival.length_seen, size);
}

INSTANTIATE_TEST_SUITE_P(SizesAndSteps, LastAcknowledgement,
                         testing::Combine(testing::Values(0, 100, 4096, 4096 + 100, 10 * 4096,
                                                          10 * 4096 + 100),
                                          testing::Values(arrival_kind::stores, arrival_kind::fails,
                                                          arrival_kind::cancels_after_storing)));

}  // namespace
