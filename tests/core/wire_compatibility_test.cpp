// The fast keystream changes nothing on the wire: a file sent by a loop with one generator
// arrives whole at a loop with the other, in both directions, over a real loopback connection.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core_test_support.h"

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

template <class Loop>
auto with_stream(CSocket& socket, Loop loop) {
    struct closer {
        CSocket& socket;
        ~closer() { socket.Close(); }
    } close_at_end{socket};
    CSocketFile stream(&socket);
    CArchive load(&stream, CArchive::load);
    CArchive store(&stream, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    recording_bar bar;
    return loop(load, store, keystream, bar);
}

send_outcome send_with(CSocket& socket, const std::filesystem::path& source,
                       keystream_source generator) {
    CFile file;
    if (!file.Open(source.string(), CFile::modeRead))
        throw CFileException(file.last_open_error(), "open");
    return with_stream(socket, [&](CArchive& load, CArchive& store, keystream_state& keystream,
                                   progress_bar& bar) {
        return send_stream(file, load, store, keystream, bar, generator);
    });
}

receive_outcome receive_with(CSocket& socket, const std::filesystem::path& target,
                             keystream_source generator) {
    CFile file;
    if (!file.Open(target.string(), CFile::modeWrite | CFile::modeCreate))
        throw CFileException(file.last_open_error(), "open");
    return with_stream(socket, [&](CArchive& load, CArchive& store, keystream_state& keystream,
                                   progress_bar& bar) {
        return receive_stream(file, load, store, keystream, bar, generator);
    });
}

class WireCompatibility : public testing::TestWithParam<std::tuple<pairing, std::size_t>> {
  protected:
    temp_dir dir;
    loopback_connection connection;
    const std::filesystem::path source = dir / "source.bin";
    const std::filesystem::path target = dir / "target.bin";
};

TEST_P(WireCompatibility, FileArrivesWhole) {
    const auto [sides, size] = GetParam();
    const bytes content = pattern(size, static_cast<unsigned>(size));
    write_file(source, content);

    auto sender = in_thread([&] { return send_with(connection.client, source, sides.sender); });
    const receive_outcome received = receive_with(connection.server, target, sides.receiver);
    const send_outcome sent = sender.get();

    EXPECT_EQ(sent, send_outcome::done);
    EXPECT_EQ(received, receive_outcome::done);
    EXPECT_TRUE(read_file(target) == content);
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
