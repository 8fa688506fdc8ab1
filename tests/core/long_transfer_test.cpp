#include <gtest/gtest.h>

#include <fstream>

#include "core/transfer_stream.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_loops.h"

// A whole transfer of a sparse file of more than 4 GiB. It needs 4 GiB of free space in the
// temporary folder and a fast keystream, so the default ctest run leaves it out. Run it with
//   ctest --test-dir build -C long -L long
// or the program build/tests/core/core_long_tests directly.

namespace {

constexpr std::uint64_t beyond_4_gib = (1ull << 32) + 10;

void put_byte(const std::filesystem::path& path, std::uint64_t offset, char value) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(value);
}

bool same_content(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    std::vector<char> block_a(1 << 20), block_b(1 << 20);
    for (;;) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        if (in_a.gcount() != in_b.gcount()) return false;
        if (!std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin()))
            return false;
        if (in_a.gcount() == 0) return true;
    }
}

TEST(LONG_Transfer, SparseFileBeyond4GiBArrivesWhole) {
    temp_folder dir;
    const auto source = dir / "sparse.bin";
    const auto target = dir / "target.bin";
    write_bytes(source, {});
    std::filesystem::resize_file(source, beyond_4_gib);
    // A few bytes that are not zero, where 32-bit counts would go wrong.
    for (std::uint64_t offset :
         {std::uint64_t{0}, (std::uint64_t{1} << 32) - 1, std::uint64_t{1} << 32, beyond_4_gib - 1})
        put_byte(source, offset, static_cast<char>(0x5A));

    loopback_pair connection;
    auto sender = in_thread([&] { return run_send_loop(connection.client, source); });
    const auto received = run_receive_loop(connection.server, target);
    const auto sent = sender.get();

    EXPECT_EQ(sent.outcome, send_outcome::done);
    EXPECT_EQ(received.outcome, receive_outcome::done);
    EXPECT_EQ(received.positions.size(), (1u << 20) + 1);
    EXPECT_EQ(received.positions.back(), 99);
    EXPECT_EQ(std::filesystem::file_size(target), beyond_4_gib);
    EXPECT_TRUE(same_content(source, target));
}

}  // namespace
