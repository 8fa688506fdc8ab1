// The fast keystream changes nothing on the wire: a file sent by a loop with one generator
// arrives whole at a loop with the other, in both directions, over a real loopback connection.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/loopback_pair.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_loops.h"

namespace {

struct pairing {
    keystream_source sender;
    keystream_source receiver;
    const char* name;
};

const pairing fast_to_reference{keystream_source::fast, keystream_source::reference,
                                "fast_to_reference"};
const pairing reference_to_fast{keystream_source::reference, keystream_source::fast,
                                "reference_to_fast"};

class WireCompatibility : public testing::TestWithParam<std::tuple<pairing, std::size_t>> {
  protected:
    temp_folder dir;
    loopback_pair connection;
    const std::filesystem::path source = dir / "source.bin";
    const std::filesystem::path target = dir / "target.bin";
};

TEST_P(WireCompatibility, FileArrivesWhole) {
    const auto [sides, size] = GetParam();
    const bytes content = pattern_bytes(size, static_cast<unsigned>(size));
    write_bytes(source, content);

    auto sender =
        in_thread([&] { return run_send_loop(connection.client, source, sides.sender).outcome; });
    const receive_outcome received =
        run_receive_loop(connection.server, target, sides.receiver).outcome;
    const send_outcome sent = sender.get();

    EXPECT_EQ(sent, send_outcome::done);
    EXPECT_EQ(received, receive_outcome::done);
    EXPECT_TRUE(read_bytes(target) == content);
}

// Chunk edges, and enough chunks that the fast generator refills many times, mid-chunk too.
INSTANTIATE_TEST_SUITE_P(Sides, WireCompatibility,
                         testing::Combine(testing::Values(fast_to_reference, reference_to_fast),
                                          testing::Values(0, 1, 4095, 4096, 4097, 3 * 4096 + 17,
                                                          300001)),
                         [](const testing::TestParamInfo<WireCompatibility::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
