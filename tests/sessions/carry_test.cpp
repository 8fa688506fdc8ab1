/*
 * Runs a receiving and a sending session against each other over loopback, then checks the stored
 * bytes, the messages, the bar positions and the order of events that both views recorded. Data
 * goes from a source file through the sender's socket to the receiver, which replaces the target
 * only when everything has arrived. The tests that need both sides go through carry, which starts
 * the receiver first and joins it before anything is compared. The file system tests mount a small
 * tmpfs and are skipped outside a mount namespace of their own.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>

#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/sessions/session_fixture.h"

namespace {

// Both runs against each other, each number passed as a user would: the receiver's typed
// number is the sender's own, the sender's the receiver's.
void carry(recording_view& receiving, recording_view& sending) {
    // Each run renews its socket, so the numbers are read afresh on every call; one kept from an
    // earlier run would name a port that is gone.
    receiving.peer_number() = sending.own_number();
    sending.peer_number() = receiving.own_number();
    side_thread receiver([&receiving] { run_receive(receiving); });
    // Without this wait the sender could connect before the receiver listens and be refused.
    receiver.ready();
    run_send(sending);
    // The receiver's thread writes into its view, so the caller may look at the view only after
    // this join.
    receiver.join();
}

class carrying : public session_test, public testing::WithParamInterface<std::size_t> {};

TEST_P(carrying, the_received_file_replaces_the_target_byte_for_byte) {
    const auto content = pattern_bytes(GetParam(), 11);
    write_bytes(folder.path() / "source", content);
    recording_view receiving(target(), u"");
    recording_view sending(folder.file("source"), u"");
    // Noted before the run, because the view shows the renewed socket's port afterwards.
    const unsigned receiver_port = receiving.own_port();
    const unsigned sender_port = sending.own_port();

    carry(receiving, sending);

    EXPECT_TRUE(receiving.messages.empty());
    EXPECT_TRUE(sending.messages.empty());
    EXPECT_EQ(read_bytes(folder.path() / "target"), content);
    // Nothing but the two files may remain, so a working file left beside the target fails here.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"source", "target"}));
    EXPECT_NE(receiving.own_port(), receiver_port);
    EXPECT_NE(sending.own_port(), sender_port);
    // One position per chunk, then back to 0 before the socket is renewed.
    const std::size_t chunks = (GetParam() + 4095) / 4096;
    // The chunk count rounds up: 4097 bytes give 8192 / 4096 = 2 chunks and so 3 positions, while
    // 0 bytes give no chunk and only the final 0.
    EXPECT_EQ(receiving.positions.size(), chunks + 1);
    EXPECT_EQ(sending.positions, receiving.positions);
    EXPECT_EQ(receiving.positions.back(), 0);
    EXPECT_LT(position_of(receiving.events, "pos 0"), position_of(receiving.events, "renew"));
    EXPECT_TRUE(ends_with_run_ended(receiving.events, 0));
    EXPECT_TRUE(ends_with_run_ended(sending.events, 0));
}

// The sizes sit on the chunk edges: no chunk, one byte, exactly one chunk, one byte over, then 3
// and 74 chunks, the last of them partly filled.
INSTANTIATE_TEST_SUITE_P(sizes, carrying, testing::Values(0, 1, 4096, 4097, 10000, 300000));

TEST_F(session_test, progress_follows_the_bytes_before_each_chunk) {
    write_bytes(folder.path() / "source", pattern_bytes(10000));
    recording_view receiving(target(), u"");
    recording_view sending(folder.file("source"), u"");
    carry(receiving, sending);
    // The chunks start at bytes 0, 4096 and 8192 of 10000, so the percentages are 0, 40.96 and
    // 81.92, cut down to whole numbers; the last 0 is the return to rest.
    EXPECT_EQ(receiving.positions, (std::vector<int>{0, 40, 81, 0}));
}

TEST_F(session_test, ok_again_after_a_success_carries_again_from_the_new_sockets) {
    recording_view receiving(target(), u"");
    recording_view sending(folder.file("source"), u"");
    for (unsigned round = 1; round <= 2; ++round) {
        // Length and pattern both change with the round, 5000 bytes and then 10000, so a target
        // left over from the first round cannot pass for the second.
        const auto content = pattern_bytes(5000 * round, round);
        write_bytes(folder.path() / "source", content);
        carry(receiving, sending);
        EXPECT_TRUE(receiving.messages.empty());
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
    }
}

// The target's folder is a tiny file system of its own, mounted in the test's own mount
// namespace: ctest starts the test with `with_own_loopback -m` and says so in the environment.
bool mount_namespace_of_its_own() {
    const char* value = std::getenv("HALVIK_MOUNT_NAMESPACE");
    // The null test must come first, since a std::string cannot be built from a null pointer.
    return value != nullptr && std::string(value) == "own";
}

TEST_F(session_test, a_full_disk_ends_the_reception_and_keeps_the_target) {
    if (!mount_namespace_of_its_own()) GTEST_SKIP() << "needs a mount namespace (unshare -m)";
    const auto small = folder.path() / "small";
    std::filesystem::create_directory(small);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0);
    write_bytes(small / "target", existing);
    // Four times the size of the 64k file system, so the content cannot fit whatever else is
    // stored there.
    write_bytes(folder.path() / "source", pattern_bytes(256 * 1024));
    recording_view receiving(folder.file("small/target"), u"");
    recording_view sending(folder.file("source"), u"");

    carry(receiving, sending);

    EXPECT_EQ(receiving.messages, std::vector<std::string>{"грешка при записа на данни във файла"});
    // The sender is not told about the disk; it only finds that the connection has ended.
    EXPECT_EQ(sending.messages, std::vector<std::string>{"грешка в комуникацията"});
    EXPECT_EQ(read_bytes(small / "target"), existing);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(small)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"target"});
    // Refused at the size header, before its first chunk.
    EXPECT_TRUE(receiving.positions.empty());
    umount(small.c_str());
}

TEST_F(session_test, a_target_that_takes_no_write_is_left_as_it_is) {
    if (!mount_namespace_of_its_own()) GTEST_SKIP() << "needs a mount namespace (unshare -m)";
    // Root may write to any read-only file; a read-only file system stops it too.
    const auto sealed = folder.path() / "sealed";
    std::filesystem::create_directory(sealed);
    ASSERT_EQ(mount("tmpfs", sealed.c_str(), "tmpfs", 0, "size=64k"), 0);
    write_bytes(sealed / "target", existing);
    // Made read-only only after the target is in place; a remount changes the flags of the
    // existing mount, so it needs no source or type.
    ASSERT_EQ(mount(nullptr, sealed.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    recording_view receiving(folder.file("sealed/target"), u"pc7:512");

    // Called on the test's own thread: the run ends when the file cannot be opened, before it
    // would wait for a sender, so the socket is not renewed either.
    run_receive(receiving);

    EXPECT_EQ(receiving.messages, std::vector<std::string>{"грешка при отварянето на файла"});
    EXPECT_EQ(receiving.renewals, 0);
    EXPECT_EQ(read_bytes(sealed / "target"), existing);
    umount(sealed.c_str());
}

}  // namespace
