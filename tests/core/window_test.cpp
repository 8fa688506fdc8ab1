// The sender with chunks in flight: the same bytes in both directions, the same progress and
// the same outcome as the lock-step sender, for the receivers the lock-step tests use.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <tuple>

#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket_file.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/raw_socket.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_loops.h"
#include "tests/support/wire_bytes.h"

namespace {

std::vector<int> positions_of_chunks(std::uint64_t size, std::size_t chunks) {
    std::vector<int> positions;
    for (std::size_t k = 0; k < chunks; ++k) positions.push_back(progress_value(k * 4096, size));
    return positions;
}

std::size_t chunk_count(std::uint64_t size) {
    return static_cast<std::size_t>((size + 4095) / 4096);
}

bytes expected_wire(const bytes& content) {
    bytes wire = expected_header(content.size());
    const bytes body = scrambled(content);
    wire.insert(wire.end(), body.begin(), body.end());
    return wire;
}

bool is_prefix(const bytes& part, const bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Passes the bytes of a connection on in both directions and keeps a copy of each: the
// sender talks to one end, the receiver to the other. An orderly end in one direction is
// passed on as an orderly end.
class recording_relay {
  public:
    recording_relay(CSocket& from_sender, CSocket& to_receiver)
        : forward_(
              [this, in = &from_sender, out = &to_receiver] { forwarded_ = pass_on(*in, *out); }),
          backward_(
              [this, in = &to_receiver, out = &from_sender] { returned_ = pass_on(*in, *out); }) {}
    ~recording_relay() { join(); }

    // Both directions, once both have ended.
    const bytes& forwarded() {
        join();
        return forwarded_;
    }
    const bytes& returned() {
        join();
        return returned_;
    }

  private:
    static bytes pass_on(CSocket& in, CSocket& out) {
        bytes seen;
        std::uint8_t block[8192];
        for (;;) {
            const long n = in.Receive(block, sizeof block);
            if (n <= 0) break;
            seen.insert(seen.end(), block, block + n);
            if (out.Send(block, static_cast<std::size_t>(n)) != n) break;
        }
        ::shutdown(out.handle(), SHUT_WR);
        return seen;
    }
    void join() {
        if (forward_.joinable()) forward_.join();
        if (backward_.joinable()) backward_.join();
    }

    bytes forwarded_;
    bytes returned_;
    std::thread forward_;
    std::thread backward_;
};

struct whole_file {
    std::size_t size;
    keystream_source receiver_keystream;
    // 4096: the receiver takes one chunk per receive and acknowledges each on its own, step by
    // step; the loops' own buffer lets it take whole chunks that arrived together at once.
    std::size_t receiver_load_buffer = 4096;
};

class WindowAgainstReferenceReceiver
    : public testing::TestWithParam<std::tuple<unsigned, whole_file>> {
  protected:
    temp_folder dir;
    loopback_pair sender_side;
    loopback_pair receiver_side;
    const std::filesystem::path source = dir / "source.bin";
    const std::filesystem::path target = dir / "target.bin";
};

// The receiver is the lock-step one (or, with the loops' own buffer, the one the programs
// build), with the bit-serial keystream where the file is small enough for it.
TEST_P(WindowAgainstReferenceReceiver, EveryByteInBothDirectionsIsTheLockStepOne) {
    const auto [window, file_case] = GetParam();
    const std::size_t size = file_case.size;
    const bytes content = pattern_bytes(size, static_cast<unsigned>(size));
    write_bytes(source, content);

    auto sender = in_thread([&] { return run_send_loop(sender_side.client, source, window); });
    auto receiver = in_thread([&] {
        struct closer {
            CSocket& socket;
            ~closer() { socket.Close(); }
        } close_at_end{receiver_side.server};
        CFile file;
        if (!file.Open(target.string(), CFile::modeWrite | CFile::modeCreate))
            throw CFileException(file.last_open_error(), "open");
        CSocketFile stream(&receiver_side.server);
        CArchive load(&stream, CArchive::load, file_case.receiver_load_buffer);
        CArchive store(&stream, CArchive::store);
        keystream_state keystream;
        keystream_seed(keystream);
        recording_bar bar;
        const receive_outcome outcome =
            receive_stream(file, load, store, keystream, bar, file_case.receiver_keystream);
        return loop_result<receive_outcome>{outcome, bar.positions};
    });
    recording_relay relay(sender_side.server, receiver_side.client);

    const auto sent = sender.get();
    const auto received = receiver.get();
    EXPECT_EQ(sent.outcome, send_outcome::done);
    EXPECT_EQ(received.outcome, receive_outcome::done);
    EXPECT_TRUE(read_bytes(target) == content);
    EXPECT_TRUE(relay.forwarded() == expected_wire(content));
    EXPECT_EQ(relay.returned(), bytes(chunk_count(size) + 1, 1));
    EXPECT_EQ(sent.positions, positions_of_chunks(size, chunk_count(size)));
    EXPECT_EQ(sent.positions, received.positions);
}

std::string window_and_size(
    const testing::TestParamInfo<WindowAgainstReferenceReceiver::ParamType>& info) {
    const whole_file& file_case = std::get<1>(info.param);
    return "window" + std::to_string(std::get<0>(info.param)) + "_size" +
           std::to_string(file_case.size) + "_buffer" +
           std::to_string(file_case.receiver_load_buffer);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAndSizes, WindowAgainstReferenceReceiver,
    testing::Combine(testing::Values(2u, 64u, 1024u),
                     testing::Values(whole_file{0, keystream_source::reference},
                                     whole_file{1, keystream_source::reference},
                                     whole_file{4096, keystream_source::reference},
                                     whole_file{4097, keystream_source::reference},
                                     whole_file{64 * 4096 + 1, keystream_source::reference})),
    window_and_size);

// The receiver as the programs build it, which acknowledges whole chunks that arrived
// together in one send: still one acknowledgement byte per chunk, in order, the last one after
// the file is stored.
INSTANTIATE_TEST_SUITE_P(
    ChunksTakenTogether, WindowAgainstReferenceReceiver,
    testing::Combine(
        testing::Values(2u, 64u, 1024u),
        testing::Values(whole_file{4097, keystream_source::reference, load_buffer_size},
                        whole_file{64 * 4096 + 1, keystream_source::reference, load_buffer_size},
                        whole_file{1030 * 4096 + 3, keystream_source::fast, load_buffer_size})),
    window_and_size);

// More chunks than the largest window holds, so that it fills and moves on.
INSTANTIATE_TEST_SUITE_P(FullWindow, WindowAgainstReferenceReceiver,
                         testing::Combine(testing::Values(1024u),
                                          testing::Values(whole_file{1030 * 4096 + 3,
                                                                     keystream_source::fast})),
                         window_and_size);

class WindowFixture : public testing::Test {
  protected:
    temp_folder dir;
    loopback_pair connection;
    const std::filesystem::path source = dir / "source.bin";
};

TEST_F(WindowFixture, SendsAsManyChunksAsTheWindowHoldsBeforeTheirAcks) {
    const std::size_t size = 10 * 4096;
    const bytes content = pattern_bytes(size);
    write_bytes(source, content);
    const bytes wire = scrambled(content);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source, 4); });
    CSocket& peer = connection.server;
    EXPECT_EQ(receive_raw(peer, 8), expected_header(size));
    // Nothing of the content goes out before the header is acknowledged.
    std::uint8_t early;
    EXPECT_LT(::recv(peer.handle(), &early, 1, MSG_DONTWAIT), 0);
    send_raw(peer, {1});
    EXPECT_EQ(receive_raw(peer, 4 * 4096), bytes(wire.begin(), wire.begin() + 4 * 4096));
    EXPECT_LT(::recv(peer.handle(), &early, 1, MSG_DONTWAIT), 0);
    // Each acknowledgement lets one more chunk go.
    for (std::size_t k = 4; k < 10; ++k) {
        send_raw(peer, {1});
        EXPECT_EQ(receive_raw(peer, 4096),
                  bytes(wire.begin() + k * 4096, wire.begin() + (k + 1) * 4096));
    }
    send_raw(peer, bytes(4, 1));

    const auto sent = sender.get();
    EXPECT_EQ(sent.outcome, send_outcome::done);
    EXPECT_EQ(sent.positions, positions_of_chunks(size, 10));
    EXPECT_TRUE(receive_until_closed(peer).empty());
}

// A receiver that acknowledges as it reads, in lock-step, and after its last
// acknowledgement ends its side in order but reads on until the sender closes.
struct stopping_receiver {
    const char* name;
    bool header_acknowledged;
    std::size_t chunks_acknowledged;
    send_outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const stopping_receiver& r) {
    return out << r.name;
}

class WindowAgainstStoppingReceiver
    : public WindowFixture,
      public testing::WithParamInterface<std::tuple<stopping_receiver, unsigned>> {};

TEST_P(WindowAgainstStoppingReceiver, EndsAsTheLockStepSenderDoes) {
    const auto [receiver, window] = GetParam();
    const std::size_t size = 40 * 4096 + 17;
    const bytes content = pattern_bytes(size);
    write_bytes(source, content);
    const bytes wire = expected_wire(content);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source, window); });
    CSocket& peer = connection.server;
    bytes seen = receive_raw(peer, 8);
    if (receiver.header_acknowledged) {
        send_raw(peer, {1});
        for (std::size_t k = 0; k < receiver.chunks_acknowledged; ++k) {
            const bytes chunk = receive_raw(peer, chunk_size(size, k * 4096));
            seen.insert(seen.end(), chunk.begin(), chunk.end());
            send_raw(peer, {1});
        }
    }
    stop_sending(peer);
    const bytes rest = receive_until_closed(peer);
    seen.insert(seen.end(), rest.begin(), rest.end());

    const auto sent = sender.get();
    EXPECT_EQ(sent.outcome, receiver.outcome);
    EXPECT_EQ(sent.positions, positions_of_chunks(size, receiver.chunks_acknowledged));
    // Whatever went out is the lock-step stream, cut short.
    EXPECT_TRUE(is_prefix(seen, wire));
    if (!receiver.header_acknowledged) {
        EXPECT_EQ(seen.size(), 8u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, WindowAgainstStoppingReceiver,
    testing::Combine(
        testing::Values(
            stopping_receiver{"NoHeaderAck", false, 0, send_outcome::header_not_acknowledged},
            stopping_receiver{"NoChunkAck", true, 0, send_outcome::chunk_not_acknowledged},
            stopping_receiver{"StopsAfterOneChunk", true, 1, send_outcome::chunk_not_acknowledged},
            stopping_receiver{"StopsMidFile", true, 17, send_outcome::chunk_not_acknowledged},
            stopping_receiver{"StopsBeforeTheLastAck", true, 40,
                              send_outcome::chunk_not_acknowledged},
            stopping_receiver{"AcknowledgesAll", true, 41, send_outcome::done}),
        // Window 1 is the lock-step sender the others are held to.
        testing::Values(1u, 2u, 64u, 1024u)),
    [](const testing::TestParamInfo<WindowAgainstStoppingReceiver::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_window" +
               std::to_string(std::get<1>(info.param));
    });

// The file is cut down after the header has gone and before its acknowledgement, so that a
// read in the middle comes back short.
struct short_read {
    const char* name;
    std::uint64_t cut_to;
    bool receiver_acknowledges;
    send_outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const short_read& r) {
    return out << r.name;
}

class WindowWithShortFile : public WindowFixture,
                            public testing::WithParamInterface<std::tuple<short_read, unsigned>> {};

TEST_P(WindowWithShortFile, ReportsTheShortReadOnlyAfterEveryEarlierAck) {
    const auto [read, window] = GetParam();
    const std::size_t size = 10 * 4096;
    const bytes content = pattern_bytes(size);
    write_bytes(source, content);
    const bytes wire = scrambled(content);
    const std::size_t whole_chunks = static_cast<std::size_t>(read.cut_to / 4096);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source, window); });
    CSocket& peer = connection.server;
    EXPECT_EQ(receive_raw(peer, 8), expected_header(size));
    std::filesystem::resize_file(source, read.cut_to);
    send_raw(peer, {1});
    // The lock-step receiver reads a chunk and acknowledges it; this one stops after reading
    // the first when it does not acknowledge.
    const std::size_t chunks_read = read.receiver_acknowledges ? whole_chunks : 1;
    for (std::size_t k = 0; k < chunks_read; ++k) {
        EXPECT_EQ(receive_raw(peer, 4096),
                  bytes(wire.begin() + k * 4096, wire.begin() + (k + 1) * 4096));
        if (read.receiver_acknowledges) send_raw(peer, {1});
    }
    if (!read.receiver_acknowledges) stop_sending(peer);
    const bytes rest = receive_until_closed(peer);

    const auto sent = sender.get();
    EXPECT_EQ(sent.outcome, read.outcome);
    EXPECT_EQ(sent.positions,
              positions_of_chunks(size, read.receiver_acknowledges ? whole_chunks : 0));
    // Whole chunks ahead of the window may follow, nothing of the chunk that read short.
    const auto sent_so_far = wire.begin() + static_cast<long>(chunks_read * 4096);
    EXPECT_TRUE(is_prefix(rest, bytes(sent_so_far, wire.begin() + whole_chunks * 4096)));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, WindowWithShortFile,
    testing::Combine(
        testing::Values(short_read{"MidChunk", 5000, true, send_outcome::file_read_short},
                        short_read{"AtAChunkEdge", 3 * 4096, true, send_outcome::file_read_short},
                        // The missing acknowledgement comes first, as it does in lock-step.
                        short_read{"MidChunkWithoutAcks", 5000, false,
                                   send_outcome::chunk_not_acknowledged},
                        short_read{"AtAChunkEdgeWithoutAcks", 3 * 4096, false,
                                   send_outcome::chunk_not_acknowledged}),
        testing::Values(1u, 2u, 64u)),
    [](const testing::TestParamInfo<WindowWithShortFile::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_window" +
               std::to_string(std::get<1>(info.param));
    });

}  // namespace
