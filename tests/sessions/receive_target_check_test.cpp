/*
 * Builds one target of each kind on disk, asks check_receive_target about its path, then opens the
 * same path with incoming_file and expects both to agree. target_fixture makes the target that the
 * case's name picks and undoes what would stand in the way of removing the folder. The test body
 * holds both judgements in one lambda, which as_nobody runs on another thread where the case asks
 * for it. The fixture is built as root and outlives that thread, since as_nobody joins before it
 * returns. Without root, every case is skipped.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "sessions/incoming_file.h"
#include "sessions/receive_target_check.h"
#include "tests/support/temp_folder.h"

namespace {

// Serves as both user id and group id: as_nobody takes it on, and own_file_in_a_sticky_folder
// gives its file to it.
constexpr unsigned nobody = 65534;

// The look before the run must judge every target as the run's own open does: a target it
// lets through that the run then refuses, or one it refuses that the run would take, is a
// fault. Each case is judged both ways, by the same user, and the look must also name the
// reason the system gives.
struct target_case {
    // Picks the branch of target_fixture that builds the target and also ends the test's own name,
    // so it must be unique and hold only letters, digits and underscores.
    const char* name;
    bool as_another_user;  // judged on a thread of its own that has become nobody
    target_check::outcome outcome;
    int error;  // for system_error
};

// Files here are made by root and looked at by another user; a folder of every user's.
struct target_fixture {
    temp_folder folder;
    std::string path;
    int reader = -1;  // the read end of a pipe's reader, for as long as the case lasts
    std::filesystem::path mounted;

    explicit target_fixture(const std::string& name) {
        // Others may walk through the folder but not add to it: nobody has to reach the paths
        // below for those cases to test what they name.
        const auto at = folder.path();
        ::chmod(at.c_str(), 0755);
        // The mode is set once the file exists, because a umask of 022 would cut the 0666 that
        // some cases need to 0644.
        const auto file = [&](const std::filesystem::path& p, unsigned mode, unsigned owner) {
            write_bytes(p, pattern_bytes(10, 1));
            ::chmod(p.c_str(), mode);
            if (::chown(p.c_str(), owner, owner) != 0) ADD_FAILURE() << "chown";
        };
        if (name == "new_file") path = at / "target";
        if (name == "existing_file") {
            file(at / "target", 0644, 0);
            path = at / "target";
        }
        if (name == "folder") {
            std::filesystem::create_directory(at / "folder");
            path = at / "folder";
        }
        if (name == "missing_folder") path = at / "absent" / "target";
        if (name == "under_a_file") {
            file(at / "file", 0644, 0);
            path = at / "file" / "target";
        }
        if (name == "link_to_a_file") {
            file(at / "real", 0644, 0);
            std::filesystem::create_symlink("real", at / "link");
            path = at / "link";
        }
        if (name == "link_naming_nothing_yet") {
            std::filesystem::create_directory(at / "inner");
            // The link's text counts from the folder that holds the link, so it leads to
            // inner/made: inner exists, made does not, and an open that creates files can succeed
            // through it.
            std::filesystem::create_symlink("inner/made", at / "link");
            path = at / "link";
        }
        if (name == "link_into_a_missing_folder") {
            std::filesystem::create_symlink("absent/made", at / "link");
            path = at / "link";
        }
        if (name == "link_loop") {
            std::filesystem::create_symlink("loop", at / "loop");
            path = at / "loop";
        }
        if (name == "null_device") path = "/dev/null";
        if (name == "pipe_with_a_reader") {
            ::mkfifo((at / "fifo").c_str(), 0666);
            // O_NONBLOCK lets this open return with no writer there. The descriptor is kept,
            // because opening a pipe for writing without a reader blocks, or fails with ENXIO when
            // non-blocking.
            reader = ::open((at / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            path = at / "fifo";
        }
        if (name == "read_only_file") {
            file(at / "target", 0644, 0);
            path = at / "target";
        }
        if (name == "writable_file_in_a_locked_folder") {
            std::filesystem::create_directory(at / "locked");
            // The file itself may be written by anyone, yet the case expects EACCES: rights on a
            // file do not let nobody add or replace entries in root's folder.
            file(at / "locked" / "target", 0666, 0);
            path = at / "locked" / "target";
        }
        if (name == "new_file_in_a_locked_folder") {
            std::filesystem::create_directory(at / "locked");
            path = at / "locked" / "target";
        }
        if (name == "someone_elses_file_in_a_sticky_folder" ||
            name == "own_file_in_a_sticky_folder") {
            const auto sticky = at / "sticky";
            std::filesystem::create_directory(sticky);
            ::chmod(sticky.c_str(), 01777);
            if (::chown(sticky.c_str(), 1236, 1236) != 0) ADD_FAILURE() << "chown";
            // In a sticky folder only the file's owner, the folder's owner or a privileged user
            // may rename over a file. The folder belongs to 1236, so nobody (65534) may replace
            // its own file but not that of 1234.
            file(sticky / "target", 0666, name == "own_file_in_a_sticky_folder" ? nobody : 1234);
            path = sticky / "target";
        }
        if (name == "file_mounted_over_itself") {
            file(at / "target", 0644, 0);
            path = at / "target";
            // The bind mount turns the file into a mount point, which a rename cannot replace
            // (EBUSY). mounted is set only on success: the test skips when it is empty, and the
            // destructor then has nothing to detach.
            if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0) mounted = path;
        }
    }
    // This body runs before folder is destroyed, so the mount is detached before the file beneath
    // it has to be removed.
    ~target_fixture() {
        if (reader >= 0) ::close(reader);
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    }
};

// Runs work on a thread whose user is nobody: Linux keeps a user per thread when the raw
// calls change it, and root's powers go with the change.
void as_nobody(const std::function<void()>& work) {
    std::thread([&] {
        // The groups go first and the user last, because a thread that has given up root may no
        // longer change its groups. A failed ASSERT leaves the lambda, so work does not run with
        // root's powers left over.
        ASSERT_EQ(::syscall(SYS_setgroups, 0, nullptr), 0);
        ASSERT_EQ(::syscall(SYS_setresgid, nobody, nobody, nobody), 0);
        ASSERT_EQ(::syscall(SYS_setresuid, nobody, nobody, nobody), 0);
        work();
    }).join();
}

class receive_target_check_test : public ::testing::TestWithParam<target_case> {};

TEST_P(receive_target_check_test, judges_as_the_runs_open_does) {
    const target_case& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root to make";
    const target_fixture fixture(c.name);
    if (std::string(c.name) == "file_mounted_over_itself" && fixture.mounted.empty())
        GTEST_SKIP() << "needs a mount namespace of its own";
    const auto judge = [&] {
        // The look comes before the open, so it judges the target as the fixture made it.
        const target_check check = check_receive_target(fixture.path);
        EXPECT_EQ(check.result, c.outcome);
        if (c.outcome == target_check::outcome::system_error) {
            EXPECT_EQ(check.error, c.error) << std::strerror(check.error);
        }
        incoming_file incoming;
        const bool opened = incoming.open(fixture.path);
        // replaced_only_by_owner counts as a refusal here, just as system_error does.
        EXPECT_EQ(opened, check.result == target_check::outcome::usable);
        if (opened) incoming.discard();
    };
    if (c.as_another_user)
        as_nobody(judge);
    else
        judge();
}

using outcome = target_check::outcome;

// The last five rows are judged as nobody, since root would pass the permission checks they are
// about.
INSTANTIATE_TEST_SUITE_P(
    targets, receive_target_check_test,
    ::testing::Values(
        target_case{"new_file", false, outcome::usable, 0},
        target_case{"existing_file", false, outcome::usable, 0},
        target_case{"folder", false, outcome::system_error, EISDIR},
        target_case{"missing_folder", false, outcome::system_error, ENOENT},
        target_case{"under_a_file", false, outcome::system_error, ENOTDIR},
        target_case{"link_to_a_file", false, outcome::usable, 0},
        target_case{"link_naming_nothing_yet", false, outcome::usable, 0},
        target_case{"link_into_a_missing_folder", false, outcome::system_error, ENOENT},
        target_case{"link_loop", false, outcome::system_error, ELOOP},
        target_case{"null_device", false, outcome::usable, 0},
        target_case{"pipe_with_a_reader", false, outcome::usable, 0},
        target_case{"file_mounted_over_itself", false, outcome::system_error, EBUSY},
        target_case{"read_only_file", true, outcome::system_error, EACCES},
        target_case{"writable_file_in_a_locked_folder", true, outcome::system_error, EACCES},
        target_case{"new_file_in_a_locked_folder", true, outcome::system_error, EACCES},
        target_case{"someone_elses_file_in_a_sticky_folder", true, outcome::replaced_only_by_owner,
                    0},
        target_case{"own_file_in_a_sticky_folder", true, outcome::usable, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
