/*
 * Exercises the file class on real files, devices and pipes: opening, reading, writing, locking,
 * syncing, linking an unnamed file and copying access rights. The fixture gives each of its tests
 * a fresh folder and removes it afterwards. Failed opens return false and leave an errno value in
 * last_open_error, while failures of later operations are thrown with a cause. Tests that need
 * root, access lists or unnamed files skip themselves where the system does not offer these. Some
 * steps run on short-lived threads so that changed capabilities or pump state do not reach the
 * other tests.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/file_system.h"
#include "platform/pump.h"
#include "platform/socket_errors.h"

namespace {

class file_test : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "halvik_file_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and
        // pattern holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    void write_file(const std::string& at, const std::string& content) {
        CFile file;
        ASSERT_TRUE(file.Open(at, CFile::modeCreate | CFile::modeWrite));
        file.Write(content.data(), static_cast<unsigned>(content.size()));
        file.Close();
    }

    std::filesystem::path folder_;
};

TEST_F(file_test, reading_past_the_end_gives_the_bytes_there_are) {
    write_file(path("a"), "hello");
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 5u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // At the end of the file a read gives zero and does not raise.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST_F(file_test, create_cuts_an_existing_file_to_zero) {
    write_file(path("a"), "old content");
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(file_test, write_alone_keeps_what_the_file_holds) {
    write_file(path("a"), "abcdef");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path("a"), CFile::modeWrite));
        // Only the first two bytes are replaced, so "abcdef" becomes "XYcdef". The file is closed
        // by its destructor at the end of this scope, before it is opened again for reading.
        file.Write("XY", 2);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeRead));
    char buffer[6];
    ASSERT_EQ(file.Read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "XYcdef");
}

TEST_F(file_test, create_new_fails_on_an_existing_path) {
    write_file(path("a"), "x");
    CFile file;
    EXPECT_FALSE(file.Open(path("a"), CFile::modeCreateNew | CFile::modeWrite));
    EXPECT_EQ(file.last_open_error(), EEXIST);
    EXPECT_FALSE(file.is_open());
}

TEST_F(file_test, opening_a_missing_file_for_reading_fails) {
    CFile file;
    EXPECT_FALSE(file.Open(path("missing"), CFile::modeRead));
    EXPECT_EQ(file.last_open_error(), ENOENT);
}

TEST(file, a_write_to_a_full_disk_raises) {
    CFile file;
    // This device opens normally but fails writes with ENOSPC, so a full disk can be tested
    // without filling one.
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    char chunk[4096] = {};
    try {
        file.Write(chunk, sizeof chunk);
        FAIL() << "the write succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), ENOSPC);
        // A cause may be an errno value or a socket code, and this flag tells the two apart.
        EXPECT_FALSE(error.is_socket_error());
    }
}

TEST_F(file_test, removing_a_missing_file_raises) {
    try {
        CFile::Remove(path("missing"));
        FAIL() << "the removal succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), ENOENT);
    }
}

TEST_F(file_test, remove_and_rename_change_the_folder) {
    write_file(path("a"), "x");
    CFile::Rename(path("a"), path("b"));
    EXPECT_FALSE(std::filesystem::exists(path("a")));
    CFile::Remove(path("b"));
    EXPECT_FALSE(std::filesystem::exists(path("b")));
    EXPECT_THROW(CFile::Rename(path("a"), path("c")), CFileException);
}

TEST(file, using_a_closed_file_raises) {
    // A file that was never opened behaves as a closed one.
    CFile file;
    char byte;
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
    EXPECT_THROW(file.Write("x", 1), CFileException);
    EXPECT_THROW(file.GetLength(), CFileException);
    EXPECT_THROW(file.Flush(), CFileException);
}

// Gives the whole content, or a marker text when the file cannot be opened, so that a missing file
// is not mistaken for an empty one in a comparison.
std::string read_text(const std::string& at) {
    CFile file;
    if (!file.Open(at, CFile::modeRead)) return "<cannot open>";
    std::string text(static_cast<std::size_t>(file.GetLength()), '\0');
    // The buffer has the reported length, and is then cut to the number of bytes the read really
    // gave.
    text.resize(file.Read(text.data(), static_cast<unsigned>(text.size())));
    return text;
}

TEST_F(file_test, an_unnamed_file_shows_only_once_it_is_linked) {
    CFile file;
    if (!file.OpenUnnamed(folder_.string())) {
        const int error = file.last_open_error();
        // These are the errors of a file system without unnamed files and of a kernel that does
        // not know the flag; other errors fail the test.
        if (error == EOPNOTSUPP || error == EISDIR) GTEST_SKIP() << "no unnamed files here";
        FAIL() << error;
    }
    file.Write("data", 4);
    // The data is written by now, yet the folder shows no entry until LinkAs gives the file a
    // name.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    file.LinkAs(path("named"));
    file.Close();
    EXPECT_EQ(read_text(path("named")), "data");

    CFile second;
    ASSERT_TRUE(second.OpenUnnamed(folder_.string()));
    try {
        // Linking must not replace an existing file: it raises EEXIST, and the first file's
        // content is checked again afterwards.
        second.LinkAs(path("named"));
        FAIL() << "linked over an existing file";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), EEXIST);
    }
    second.Close();
    EXPECT_EQ(read_text(path("named")), "data");
}

TEST_F(file_test, the_path_an_open_reached_is_the_file_behind_the_links) {
    write_file(path("real"), "x");
    // The chain mixes both kinds of link: near names its target relative to the folder, far by its
    // full path.
    std::filesystem::create_symlink("real", path("near"));
    std::filesystem::create_symlink(path("near"), path("far"));
    CFile file;
    ASSERT_TRUE(file.Open(path("far"), CFile::modeWrite));
    // The expected path is made canonical as well, since the temporary folder may itself lie
    // behind a link.
    EXPECT_EQ(file.ReachedPath(), std::filesystem::canonical(path("real")).string());
    EXPECT_EQ(file.Status().type, file_status::kind::regular);
}

class flush_modes : public file_test, public testing::WithParamInterface<flush_mode> {};

TEST_P(flush_modes, leave_the_data_on_the_disk_once_synced) {
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeCreate | CFile::modeWrite));
    file.set_flush_mode(GetParam());
    // More than the megabyte after which a write-out starts.
    std::string expected;
    // 300 chunks of 4096 bytes are 1228800 bytes, past the 1048576 of a megabyte.
    for (int i = 0; i < 300; ++i) {
        const std::string chunk(4096, static_cast<char>('a' + i % 26));
        file.Write(chunk.data(), static_cast<unsigned>(chunk.size()));
        file.Flush();
        expected += chunk;
    }
    // These bytes get no Flush of their own, so Sync has to cover them.
    file.Write("end", 3);
    file.Sync();
    file.Close();
    EXPECT_EQ(read_text(path("a")), expected + "end");
}

TEST_P(flush_modes, are_no_error_on_a_pipe_or_a_device) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so the reader is opened first; O_NONBLOCK
    // lets it open without a writer.
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const std::string& at : {path("pipe"), std::string("/dev/null")}) {
        CFile file;
        ASSERT_TRUE(file.Open(at, CFile::modeWrite)) << at;
        file.set_flush_mode(GetParam());
        // Past the megabyte that starts a write-out where the pipe's buffer allows it.
        const std::string chunk(4096, 'z');
        // No one reads from the pipe, so 300 chunks would fill its buffer and block the write for
        // good. One chunk fits.
        const int chunks = at == "/dev/null" ? 300 : 1;
        for (int i = 0; i < chunks; ++i) {
            file.Write(chunk.data(), static_cast<unsigned>(chunk.size()));
            EXPECT_NO_THROW(file.Flush()) << at;
        }
        EXPECT_NO_THROW(file.Sync()) << at;
        EXPECT_NO_THROW(file.Close()) << at;
    }
    ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(both, flush_modes,
                         testing::Values(flush_mode::durable, flush_mode::write_out_only));

TEST_F(file_test, a_cancelled_run_does_not_wait_for_the_disk) {
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeCreate | CFile::modeWrite));
    file.Write("x", 1);
    cancel_token cancel;
    cancel_scope scope(cancel);
    cancel.request();
    try {
        // With the request already made, the sync gives up and raises the code of an interrupted
        // socket call, so callers can treat both kinds of cancel alike.
        file.Sync();
        FAIL() << "the sync ran";
    } catch (const CFileException& error) {
        EXPECT_TRUE(error.is_socket_error());
        EXPECT_EQ(error.cause(), WSAEINTR);
    }
}

TEST_F(file_test, a_lock_keeps_other_open_files_out_until_closed) {
    write_file(path("a"), "x");
    CFile first, second;
    ASSERT_TRUE(first.Open(path("a"), CFile::modeWrite));
    ASSERT_TRUE(second.Open(path("a"), CFile::modeWrite));
    EXPECT_TRUE(first.TryLock());
    // Both files are open in the same process, so the lock must belong to the open file. A lock
    // owned by the process would let the second one in.
    EXPECT_FALSE(second.TryLock());
    // The removal respects the same lock: it returns false and leaves the file until the holders
    // have closed it.
    EXPECT_FALSE(remove_if_unlocked(path("a")));
    first.Close();
    EXPECT_TRUE(second.TryLock());
    second.Close();
    EXPECT_TRUE(remove_if_unlocked(path("a")));
    EXPECT_FALSE(std::filesystem::exists(path("a")));
}

TEST_F(file_test, removing_what_no_one_holds_never_follows_a_link) {
    write_file(path("real"), "x");
    std::filesystem::create_symlink("real", path("link"));
    // A link is refused outright: neither the link nor the file it points to is removed.
    EXPECT_FALSE(remove_if_unlocked(path("link")));
    EXPECT_TRUE(std::filesystem::exists(path("real")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
}

TEST_F(file_test, access_is_copied_without_set_id_bits_or_security_attributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    write_file(path("old"), "x");
    ASSERT_EQ(::chown(path("old").c_str(), 1234, 1235), 0);
    // The mode is set after the owner because chown clears the set-id bits of a regular file.
    // 06751 is both set-id bits over 0751, and only 0751 may reach the copy.
    ASSERT_EQ(::chmod(path("old").c_str(), 06751), 0);
    // Not every file system takes these attributes, so both results are remembered and the copy is
    // checked only for those that could be set.
    const bool attributes = ::setxattr(path("old").c_str(), "user.note", "kept", 4, 0) == 0;
    const bool root_attributes =
        ::setxattr(path("old").c_str(), "trusted.note", "root's", 6, 0) == 0;
    CFile old, fresh;
    ASSERT_TRUE(old.Open(path("old"), CFile::modeWrite));
    ASSERT_TRUE(fresh.Open(path("new"), CFile::modeCreateNew | CFile::modeWrite));
    fresh.CopyAccessFrom(old);
    const file_status status = fresh.Status();
    EXPECT_EQ(status.mode, 0751u);
    EXPECT_EQ(status.owner, 1234u);
    EXPECT_EQ(status.group, 1235u);
    char value[16] = {};
    if (attributes) {
        // The stored value is four bytes without a terminating zero, hence the explicit length in
        // the comparison.
        EXPECT_EQ(::getxattr(path("new").c_str(), "user.note", value, sizeof value), 4);
        EXPECT_EQ(std::string(value, 4), "kept");
    }
    if (root_attributes) {
        // A negative result means that the new file has no such attribute.
        EXPECT_LT(::getxattr(path("new").c_str(), "trusted.note", value, sizeof value), 0);
    }
}

// Runs work on a thread that may not act as any owner, as an ordinary user may not.
template <typename Work>
void without_owner_override(Work work) {
    // Linux keeps capabilities per thread, and the raw system call changes only the calling one.
    // The capability is gone with this thread, and the test's own thread keeps it.
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface splits the capability set into two 32-bit halves, so the
        // array must have two elements.
        __user_cap_data_struct data[2]{};
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        // CAP_FOWNER is number 3, so this clears bit value 8 in the lower half. Reading the
        // current set first leaves the other capabilities as they were.
        data[0].effective &= ~(1u << CAP_FOWNER);
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        work();
    }).join();
}

TEST_F(file_test, a_sticky_folder_lets_only_owners_replace_a_file) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root to make";
    const std::string sticky = path("sticky");
    std::filesystem::create_directory(sticky);
    // The mode is set separately because the umask may cut the one given at creation. The leading
    // 1 is the sticky bit, which lets only the file's owner, the folder's owner or a holder of
    // CAP_FOWNER replace an entry.
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    // The folder goes to a third user, so that owning it cannot be the reason why the test may
    // replace a file.
    ASSERT_EQ(::chown(sticky.c_str(), 1236, 1236), 0);
    const std::string foreign = sticky + "/foreign";
    const std::string own = sticky + "/own";
    write_file(foreign, "x");
    write_file(own, "x");
    ASSERT_EQ(::chown(foreign.c_str(), 1234, 1235), 0);
    const file_status foreign_status = *path_status(foreign);
    const file_status own_status = *path_status(own);
    EXPECT_TRUE(may_replace_in(folder_.string(), foreign_status));
    // Root still holds the override here, so the sticky bit does not stop it.
    EXPECT_TRUE(may_replace_in(sticky, foreign_status));
    // Without the override, ownership decides in the sticky folder: the foreign file is refused
    // and the own one allowed. In the plain folder the foreign file may still be replaced.
    without_owner_override([&] {
        EXPECT_FALSE(may_replace_in(sticky, foreign_status));
        EXPECT_TRUE(may_replace_in(sticky, own_status));
        EXPECT_TRUE(may_replace_in(folder_.string(), foreign_status));
    });
}

// An access ACL in the kernel's own form: owner rw, user 1234 r, owning group r, mask r,
// others nothing.
std::string acl_granting_another_user() {
    std::string blob;
    // Appends the lowest byte first, so 1234 (0x4D2) becomes D2 04 00 00.
    const auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) blob.push_back(static_cast<char>(value >> (8 * i)));
    };
    // An entry is eight bytes: the tag in the low half of the first word, the permissions in its
    // high half, then the id. entry(0x02, 4, 1234) starts with 0x00040002, stored as 02 00 04 00.
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        put32(tag | (static_cast<std::uint32_t>(permissions) << 16));
        put32(id);
    };
    // Fills the id field of entries that name no particular user or group.
    constexpr std::uint32_t none = 0xFFFFFFFF;
    // The format version comes first. With five entries after it the blob is 4 + 5 * 8 = 44 bytes,
    // and the copy is compared byte for byte.
    put32(2);
    entry(0x01, 6, none);
    entry(0x02, 4, 1234);
    entry(0x04, 4, none);
    entry(0x10, 4, none);
    entry(0x20, 0, none);
    return blob;
}

TEST_F(file_test, an_access_acl_is_copied_where_the_file_system_has_them) {
    write_file(path("old"), "x");
    const std::string acl = acl_granting_another_user();
    if (::setxattr(path("old").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here";
    CFile old, fresh;
    ASSERT_TRUE(old.Open(path("old"), CFile::modeWrite));
    // Created with 0600, so that the 0640 expected below can only come from the copy.
    ASSERT_TRUE(fresh.Open(path("new"), CFile::modeCreateNew | CFile::modeWrite, 0600));
    fresh.CopyAccessFrom(old);
    std::string copied(256, '\0');
    const ssize_t n =
        ::getxattr(path("new").c_str(), "system.posix_acl_access", copied.data(), copied.size());
    ASSERT_GT(n, 0);
    copied.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(copied, acl);
    // With an access list present, the group bits of the mode show the mask: 6 for the owner, 4
    // for the mask and 0 for others.
    EXPECT_EQ(fresh.Status().mode, 0640u);
}

// The dialogs take a Cancel click in their pump; one taken while the disk works ends the sync.
TEST_F(file_test, a_cancel_taken_in_the_pump_during_the_sync_ends_it) {
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeCreate | CFile::modeWrite));
    file.Write("x", 1);
    int cause = 0;
    int pumped = 0;
    // A thread of its own, on which the pump is due at once.
    std::thread([&] {
        cancel_token cancel;
        cancel_scope scope(cancel);
        set_pump_hook([&] {
            ++pumped;
            // The request comes from inside the sync, through the hook, so it tests a cancel that
            // was not there when the sync began.
            cancel.request();
        });
        // The exception has to be caught on this thread, since one that left it would end the
        // whole program.
        try {
            file.Sync();
        } catch (const CFileException& error) {
            cause = error.cause();
        }
        // The hook refers to locals of this thread, so it is removed before they go.
        set_pump_hook({});
    }).join();
    // One call is enough: the request made in it ends the wait before the pump comes round again.
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(cause, WSAEINTR);
}

}  // namespace
