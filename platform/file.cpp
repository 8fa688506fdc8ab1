#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

static_assert(sizeof(off_t) >= 8, "file lengths need 64 bits");

namespace {

[[noreturn]] void raise(int error_number, const std::string& action) {
    throw CFileException(error_number,
                         action + ": " + std::system_category().message(error_number));
}

int open_flags(unsigned flags) {
    int result = O_CLOEXEC;
    result |= (flags & CFile::modeWrite) ? O_WRONLY : O_RDONLY;
    if (flags & CFile::modeCreateNew) {
        result |= O_CREAT | O_EXCL;
    } else if (flags & CFile::modeCreate) {
        result |= O_CREAT | O_TRUNC;
    }
    return result;
}

}  // namespace

CFileException::CFileException(int cause, std::string what, bool is_socket_error)
    : std::runtime_error(std::move(what)), cause_(cause), is_socket_error_(is_socket_error) {}

CFile::~CFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool CFile::Open(const std::string& path, unsigned flags) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Without O_NONBLOCK, opening a pipe waits for its other end, for ever if nobody comes;
    // with it such an open fails (or a reading one opens at once). Regular files ignore it,
    // and it is cleared again so that reads and writes block as usual.
    int fd;
    do {
        fd = ::open(path.c_str(), open_flags(flags) | O_NONBLOCK, 0666);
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
    fd_ = fd;
    open_error_ = 0;
    return true;
}

unsigned CFile::Read(void* buffer, unsigned count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise(errno, "read");
        }
        if (n == 0) break;  // end of the file
        done += static_cast<unsigned>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, unsigned count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise(errno, "write");
        }
        // A write that takes nothing is a device that has no room left.
        if (n == 0) raise(ENOSPC, "write");
        done += static_cast<unsigned>(n);
    }
}

void CFile::Flush() {
    if (::fdatasync(fd_) == 0) return;
    // Pipes and devices have nothing to synchronise; their data has already gone on.
    if (errno == EINVAL || errno == EROFS) return;
    raise(errno, "flush");
}

std::uint64_t CFile::GetLength() const {
    struct stat status;
    if (::fstat(fd_, &status) != 0) raise(errno, "length");
    return static_cast<std::uint64_t>(status.st_size);
}

void CFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports an error; EINTR is no loss.
    if (::close(fd) != 0 && errno != EINTR) raise(errno, "close");
}

void CFile::Remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) raise(errno, "remove " + path);
}

void CFile::Rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) raise(errno, "rename " + from);
}
