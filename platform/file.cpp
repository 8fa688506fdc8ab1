#include "platform/file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/file_support.h"
#include "platform/pump.h"
#include "platform/socket_errors.h"

static_assert(sizeof(off_t) >= 8, "file lengths need 64 bits");

namespace {

int open_flags(unsigned flags) {
    int result = O_CLOEXEC;
    result |= (flags & CFile::modeWrite) ? O_WRONLY : O_RDONLY;
    if (flags & CFile::modeCreateNew) {
        result |= O_CREAT | O_EXCL;
    } else if (flags & CFile::modeCreate) {
        result |= O_CREAT;
        if (!(flags & CFile::modeNoTruncate)) result |= O_TRUNC;
    }
    return result;
}

constexpr std::uint64_t write_out_batch = 1 << 20;

std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool copied_attribute(const std::string& name) {
    return name.rfind("user.", 0) == 0 || name == "system.posix_acl_access";
}

void copy_attributes(int from, int to) {
    std::vector<char> names(1024);
    ssize_t length;
    while ((length = ::flistxattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = ::flistxattr(from, nullptr, 0);
        if (needed < 0) return;
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
    if (length <= 0) return;
    std::vector<char> value;
    for (ssize_t at = 0; at < length;) {
        const std::string name(names.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (!copied_attribute(name)) continue;
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0) continue;
        // Whatever the file system or the user may not set stays as the new file has it.
        (void)::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0);
    }
}

}  // namespace

CFileException::CFileException(int cause, std::string what, bool is_socket_error)
    : std::runtime_error(std::move(what)), cause_(cause), is_socket_error_(is_socket_error) {}

CFile::CFile() = default;

CFile::~CFile() {
    if (fd_ >= 0) ::close(fd_);
}

void CFile::adopt(int fd) {
    flusher_.reset();
    flushes_may_wait_.reset();
    fd_ = fd;
    open_error_ = 0;
    deferred_error_ = 0;
    written_ = written_out_to_ = 0;
}

bool CFile::Open(const std::string& path, unsigned flags, unsigned create_mode) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Without O_NONBLOCK, opening a pipe waits for its other end, for ever if nobody comes;
    // with it such an open fails (or a reading one opens at once). Regular files ignore it,
    // and it is cleared again so that reads and writes block as usual.
    int fd;
    do {
        fd = ::open(path.c_str(), open_flags(flags) | O_NONBLOCK, create_mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        open_error_ = errno;
        return false;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        open_error_ = errno;
        ::close(fd);
        return false;
    }
    adopt(fd);
    return true;
}

bool CFile::OpenUnnamed(const std::string& folder, unsigned create_mode) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        open_error_ = errno;
        return false;
    }
    adopt(fd);
    return true;
}

bool CFile::OpenDescriptor(int descriptor) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        open_error_ = errno;
        return false;
    }
    adopt(fd);
    return true;
}

unsigned CFile::Read(void* buffer, unsigned count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_file_error(errno, "read");
        }
        if (n == 0) break;  // end of the file
        done += static_cast<unsigned>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, unsigned count) {
    raise_deferred_error();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_file_error(errno, "write");
        }
        // A write that takes nothing is a device that has no room left.
        if (n == 0) raise_file_error(ENOSPC, "write");
        done += static_cast<unsigned>(n);
    }
    written_ += count;
}

void CFile::Flush() {
    raise_deferred_error();
    if (flush_mode_ == flush_mode::write_out_only) {
        // Started a megabyte at a time: the disk takes large writes far faster than a
        // stream of single pages, and Sync waits for whatever is left.
        if (written_ - written_out_to_ >= write_out_batch) start_write_out();
        raise_deferred_error();
        return;
    }
    // A flush is a blocking call of the run like any socket wait: a cancel asked for before
    // it is taken, and the window repaints after it when that is due.
    if (cancel_scope::cancel_requested_on_this_thread())
        throw CFileException(WSAEINTR, "flush: cancelled", true);
    sync_data("flush");
    run_pump_hook_if_due();
}

// A pipe or a character device has nothing to wait for, and neither has a file system that
// keeps its files in memory alone: their flushes return at once and need no thread.
bool CFile::flushes_may_wait() {
    if (!flushes_may_wait_) {
        bool may_wait = true;
        struct stat status;
        struct statfs file_system;
        if (::fstat(fd_, &status) == 0 && !S_ISBLK(status.st_mode)) {
            if (!S_ISREG(status.st_mode)) {
                may_wait = false;
            } else if (::fstatfs(fd_, &file_system) == 0) {
                may_wait = file_system.f_type != TMPFS_MAGIC && file_system.f_type != RAMFS_MAGIC;
            }
        }
        flushes_may_wait_ = may_wait;
    }
    return *flushes_may_wait_;
}

void CFile::sync_data(const char* action) {
    int error_number;
    if (flushes_may_wait()) {
        if (!flusher_) flusher_ = std::make_unique<file_flusher>();
        const std::optional<int> result = flusher_->flush(fd_);
        if (!result) throw CFileException(WSAEINTR, std::string(action) + ": cancelled", true);
        error_number = *result;
    } else {
        error_number = datasync(fd_);
    }
    if (error_number != 0 && !nothing_to_sync(error_number)) raise_file_error(error_number, action);
}

void CFile::start_write_out() {
    if (fd_ < 0) raise_file_error(EBADF, "flush");
    if (written_ == written_out_to_) return;
    const auto from = static_cast<off64_t>(written_out_to_);
    const auto length = static_cast<off64_t>(written_ - written_out_to_);
    int result;
    do {
        result = ::sync_file_range(fd_, from, length, SYNC_FILE_RANGE_WRITE);
    } while (result != 0 && errno == EINTR);
    // Kept, since the final fdatasync need not report it again.
    if (result != 0 && !nothing_to_sync(errno)) deferred_error_ = errno;
    written_out_to_ = written_;
}

void CFile::raise_deferred_error() {
    if (deferred_error_ != 0) raise_file_error(deferred_error_, "write-out");
}

void CFile::Sync() {
    raise_deferred_error();
    if (fd_ < 0) raise_file_error(EBADF, "sync");
    if (cancel_scope::cancel_requested_on_this_thread())
        throw CFileException(WSAEINTR, "sync: cancelled", true);
    sync_data("sync");
    // A Cancel that the window takes in the last pump counts even if the disk has just
    // finished, since the file is not in place yet.
    if (cancel_scope::cancel_requested_on_this_thread())
        throw CFileException(WSAEINTR, "sync: cancelled", true);
}

std::optional<std::uint64_t> CFile::Room() const {
    struct statvfs status;
    if (::fstatvfs(fd_, &status) != 0 || status.f_blocks == 0) return std::nullopt;
    const std::uint64_t blocks =
        thread_has_capability(CAP_SYS_RESOURCE) ? status.f_bfree : status.f_bavail;
    const std::uint64_t block_size = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size)
        return std::numeric_limits<std::uint64_t>::max();
    return blocks * block_size;
}

file_status CFile::Status() const {
    struct stat status;
    if (::fstat(fd_, &status) != 0) raise_file_error(errno, "status");
    return status_from(status);
}

std::string CFile::ReachedPath() const {
    std::vector<char> text(4096);
    for (;;) {
        const ssize_t n = ::readlink(descriptor_path(fd_).c_str(), text.data(), text.size());
        if (n < 0) raise_file_error(errno, "path");
        if (static_cast<std::size_t>(n) < text.size()) return std::string(text.data(), n);
        text.resize(text.size() * 2);
    }
}

bool CFile::TryLock() {
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

void CFile::LinkAs(const std::string& path) {
    // Through /proc, since linking by descriptor alone needs a power ordinary users lack.
    if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, path.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        raise_file_error(errno, "link " + path);
}

void CFile::CopyAccessFrom(const CFile& other) noexcept {
    struct stat status;
    if (::fstat(other.fd_, &status) != 0) return;
    const mode_t mode = status.st_mode & 01777;
    // The mode first, while the file is still ours to change; then the owner (a user may only
    // give it a group of their own), and the mode again, since a change of owner may clear
    // bits of it.
    (void)::fchmod(fd_, mode);
    if (thread_has_capability(CAP_CHOWN)) {
        (void)::fchown(fd_, status.st_uid, status.st_gid);
    } else {
        (void)::fchown(fd_, static_cast<uid_t>(-1), status.st_gid);
    }
    (void)::fchmod(fd_, mode);
    copy_attributes(other.fd_, fd_);
}

std::uint64_t CFile::GetLength() const {
    struct stat status;
    if (::fstat(fd_, &status) != 0) raise_file_error(errno, "length");
    return static_cast<std::uint64_t>(status.st_size);
}

void CFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // A flush given up on goes on with the thread's own descriptor.
    flusher_.reset();
    written_ = written_out_to_ = 0;
    if (deferred_error_ != 0) {
        const int error_number = deferred_error_;
        deferred_error_ = 0;
        ::close(fd);
        raise_file_error(error_number, "write-out");
    }
    // Linux releases the descriptor even when close reports an error; EINTR is no loss.
    if (::close(fd) != 0 && errno != EINTR) raise_file_error(errno, "close");
}

void CFile::Remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) raise_file_error(errno, "remove " + path);
}

void CFile::Rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) raise_file_error(errno, "rename " + from);
}
