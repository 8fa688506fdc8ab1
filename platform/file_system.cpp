/*
 * Wraps the system calls that ask about paths and folders, turning their results into the layer's
 * own status values, errno numbers or plain yes and no. Status conversion, the retried fdatasync
 * and the test for harmless sync failures are shared with other file code. A folder_sync must be
 * opened before it is synced, since open decides whether sync works on the folder itself or on its
 * whole file system.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/file_support.h"

namespace {

int open_folder(const std::string& folder) {
    int fd;
    do {
        // O_DIRECTORY makes the open fail for anything but a folder. On failure errno is left as
        // the open set it, and folder_sync::open relies on that.
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

file_status::kind kind_of(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return file_status::kind::folder;
        case S_IFLNK:
            return file_status::kind::link;
        case S_IFIFO:
            return file_status::kind::fifo;
        case S_IFCHR:
            return file_status::kind::character_device;
        case S_IFBLK:
            return file_status::kind::block_device;
        case S_IFSOCK:
            return file_status::kind::socket;
        default:
            return file_status::kind::regular;
    }
}

}  // namespace

file_status status_from(const struct stat& status) {
    return {kind_of(status.st_mode),
            static_cast<unsigned>(status.st_mode & 07777),
            status.st_uid,
            status.st_gid,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_nlink),
            static_cast<std::uint64_t>(status.st_size)};
}

void raise_file_error(int error_number, const std::string& action) {
    throw CFileException(error_number,
                         action + ": " + std::system_category().message(error_number));
}

int datasync(int fd) noexcept {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

bool nothing_to_sync(int error_number) {
    return error_number == EINVAL || error_number == EROFS || error_number == ESPIPE;
}

bool thread_has_capability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the call fills two 32-bit words per set, so the array needs two elements.
    // Capability 33 is bit 1 of data[1].
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

std::optional<file_status> path_status(const std::string& path) {
    struct stat status;
    // Any failure gives an empty result, an unsearchable parent folder as well as a missing name.
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status_from(status);
}

bool may_replace_in(const std::string& folder, const file_status& target) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) return false;
    // Without the sticky bit ownership does not matter; whether the folder can be written to is
    // not checked here.
    if (!(status.st_mode & S_ISVTX)) return true;
    const uid_t user = ::geteuid();
    return target.owner == user || status.st_uid == user || thread_has_capability(CAP_FOWNER);
}

bool is_mount_point(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0)
        return false;
    // The mask says whether the attribute is reported at all. Where it is not, the answer is
    // false, as it is when statx fails.
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

folder_sync::~folder_sync() {
    if (fd_ >= 0) ::close(fd_);
}

bool folder_sync::open(const std::string& folder) {
    fd_ = open_folder(folder);
    if (fd_ >= 0) return true;
    // Only a refused permission leads to the fallback; fd_ then stays -1, so the destructor closes
    // nothing.
    if (errno != EACCES) return false;
    whole_file_system_ = true;
    return true;
}

int folder_sync::sync(int file_fd) noexcept {
    int result;
    do {
        // file_fd matters only in the fallback, where it tells syncfs which file system to write
        // out.
        result = whole_file_system_ ? ::syncfs(file_fd) : ::fsync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || nothing_to_sync(errno)) return 0;
    return errno;
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    const int fd = open_folder(folder);
    if (fd < 0) return names;
    // On success the listing owns fd and closedir closes it, so fd is closed by hand only when
    // this fails.
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

bool remove_if_unlocked(const std::string& path) {
    int fd;
    do {
        // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open of
        // a fifo from waiting for a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A file of ours may carry a mode that allows writing only.
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    // The path may come to name another file after the open. Once the lock is held, device and
    // inode of the open file are compared with those of the name, so that a replacement is not
    // deleted in its place.
    struct stat held;
    struct stat named;
    // A second name would make it someone's file under our pattern, not one of ours.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
        // Locked by us now, so no running reception holds it.
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

bool unnamed_files_allowed() {
    const char* value = std::getenv("HALVIK_NAMED_NEW_FILES");
    // A variable set to nothing counts as unset.
    return value == nullptr || *value == '\0';
}
