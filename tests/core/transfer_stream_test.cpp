/*
 * Sends files over a loopback connection and checks the stored content, the outcomes, the progress
 * reports and the raw bytes. The first three tests run the send loop on its own thread and the
 * receive loop on the test's thread, then join before checking. The last two replace one loop with
 * hand-written socket steps, which pin down the exchange: an 8-byte header, then chunks of up to
 * 4096 bytes, with a one-byte acknowledgement after the header and after every chunk.
 */
#include "core/transfer_stream.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/loopback_pair.h"
#include "tests/support/raw_socket.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_loops.h"
#include "tests/support/wire_bytes.h"

namespace {

class TransferFixture : public testing::Test {
  protected:
    temp_folder dir;
    loopback_pair connection;
    // Both paths are built from dir, so dir has to stay declared above them: members are
    // initialized in declaration order.
    const std::filesystem::path source = dir / "source.bin";
    const std::filesystem::path target = dir / "target.bin";
};

class WholeTransfer : public TransferFixture, public testing::WithParamInterface<std::size_t> {};

TEST_P(WholeTransfer, ArrivesIdentical) {
    const bytes content = pattern_bytes(GetParam());
    write_bytes(source, content);

    // Each end waits for the other's bytes, so the two loops have to run at the same time; run one
    // after the other, the first would never return.
    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    const auto received = run_receive_loop(connection.server, target);
    const auto sent = sender.get();

    EXPECT_EQ(sent.outcome, send_outcome::done);
    EXPECT_EQ(received.outcome, receive_outcome::done);
    EXPECT_TRUE(read_bytes(target) == content);
}

// 0 sends no chunk at all, 4095 to 4097 straddle one chunk, 3 * 4096 + 17 ends in a partial chunk,
// and (2 << 20) + 5 makes 512 full chunks and one of 5 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, WholeTransfer,
                         testing::Values(0, 1, 4095, 4096, 4097, 3 * 4096 + 17, (2 << 20) + 5),
                         testing::PrintToStringParamName());

TEST_F(TransferFixture, ProgressPositionsAreTakenBeforeEachChunkCounts) {
    write_bytes(source, pattern_bytes(10000));

    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    const auto received = run_receive_loop(connection.server, target);
    const auto sent = sender.get();

    // 4096 * 100 / 10001 = 40.95..., 8192 * 100 / 10001 = 81.9...
    EXPECT_EQ(sent.positions, (std::vector<int>{0, 40, 81}));
    EXPECT_EQ(received.positions, (std::vector<int>{0, 40, 81}));
}

// Both ends report the bytes done of the same total: once the header is through, then after
// every chunk; a dialog's bar gets the position of the bytes before each chunk, as before.
class ProgressInBytes : public TransferFixture,
                        public testing::WithParamInterface<std::tuple<std::uint64_t, unsigned>> {};

TEST_P(ProgressInBytes, ReportsDoneOfTheTotalAtBothEnds) {
    const auto [size, window] = GetParam();
    write_bytes(source, pattern_bytes(size));

    auto sender = in_thread([&] { return run_send_loop(connection.client, source, window); });
    const auto received = run_receive_loop(connection.server, target);
    const auto sent = sender.get();

    // An empty file yields just this report and no bar position, since the loop below doesn't run.
    // For 4097 bytes the reports are 0, 4096 and 4097, with two positions.
    std::vector<progress_report> reports{{0, size}};
    std::vector<int> positions;
    for (std::uint64_t done = 0; done < size; done += chunk_size(size, done)) {
        positions.push_back(progress_value(done, size));
        reports.emplace_back(done + chunk_size(size, done), size);
    }
    EXPECT_EQ(sent.reports, reports);
    EXPECT_EQ(received.reports, reports);
    EXPECT_EQ(sent.positions, positions);
    EXPECT_EQ(received.positions, positions);
}

// Window 16 holds more chunks than the largest size needs (10000 bytes make three), yet the
// expected reports equal those of window 1.
INSTANTIATE_TEST_SUITE_P(SizesAndWindows, ProgressInBytes,
                         testing::Combine(testing::Values(0u, 1u, 4096u, 4097u, 10000u),
                                          testing::Values(1u, 16u)));

TEST_F(TransferFixture, SenderPutsTheScrambledHeaderAndChunksOnTheWireInLockStep) {
    const bytes content = pattern_bytes(4097);
    write_bytes(source, content);
    const bytes header = expected_header(4097);
    // Scrambled in one pass, so the second chunk must continue at offset 4096 of the same stream.
    const bytes wire = scrambled(content);

    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    CSocket& peer = connection.server;

    EXPECT_EQ(receive_raw(peer, 8), header);
    send_raw(peer, {1});
    EXPECT_EQ(receive_raw(peer, 4096), bytes(wire.begin(), wire.begin() + 4096));
    // Nothing of the next chunk goes out before this one is acknowledged.
    std::uint8_t early;
    // A negative result means nothing is queued; a closed connection would give 0 and fail too.
    EXPECT_LT(::recv(peer.handle(), &early, 1, MSG_DONTWAIT), 0);
    send_raw(peer, {1});
    EXPECT_EQ(receive_raw(peer, 1), bytes{wire[4096]});
    // The sender waits for this last acknowledgement as well, so it must go out before get().
    send_raw(peer, {1});

    EXPECT_EQ(sender.get().outcome, send_outcome::done);
    EXPECT_TRUE(receive_until_closed(peer).empty());
}

TEST_F(TransferFixture, ReceiverAcknowledgesEveryStepWithOneByteOfValueOne) {
    const bytes content = pattern_bytes(4097);
    auto receiver = in_thread([&] { return run_receive_loop(connection.server, target); });
    CSocket& peer = connection.client;
    const bytes wire = scrambled(content);

    send_raw(peer, expected_header(4097));
    EXPECT_EQ(receive_raw(peer, 1), bytes{1});
    send_raw(peer, bytes(wire.begin(), wire.begin() + 4096));
    EXPECT_EQ(receive_raw(peer, 1), bytes{1});
    // The last chunk goes out as its single byte, without padding.
    send_raw(peer, {wire[4096]});
    EXPECT_EQ(receive_raw(peer, 1), bytes{1});

    EXPECT_EQ(receiver.get().outcome, receive_outcome::done);
    EXPECT_TRUE(receive_until_closed(peer).empty());
    EXPECT_TRUE(read_bytes(target) == content);
}

}  // namespace
