#include "platform/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/socket_file.h"

CArchive::CArchive(CSocketFile* file, Mode mode, std::size_t buffer_size)
    : file_(file), mode_(mode), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

CArchive::~CArchive() {
    file_ = nullptr;
}

CSocketFile& CArchive::open_file(Mode needed) const {
    if (file_ == nullptr) throw CFileException(EBADF, "archive is closed");
    if (mode_ != needed) {
        throw CFileException(
            EBADF, needed == load ? "archive is not for loading" : "archive is not for storing");
    }
    return *file_;
}

std::size_t CArchive::Read(void* buffer, std::size_t count) {
    CSocketFile& file = open_file(load);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (begin_ == end_) {
            std::size_t wanted = count - done;
            // A request as large as the buffer goes straight into the caller's memory.
            if (wanted >= buffer_.size()) {
                std::size_t n = file.Read(out + done, wanted);
                if (n == 0) break;  // the peer has closed in order
                done += n;
                continue;
            }
            // One read of whatever has arrived, so that a small request never waits for more.
            begin_ = end_ = 0;
            end_ = file.Read(buffer_.data(), buffer_.size());
            if (end_ == 0) break;
        }
        std::size_t n = std::min(end_ - begin_, count - done);
        std::memcpy(out + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += n;
    }
    return done;
}

void CArchive::Write(const void* buffer, std::size_t count) {
    CSocketFile& file = open_file(store);
    const auto* in = static_cast<const unsigned char*>(buffer);
    // A block as large as the buffer goes out in one send, straight from the caller's memory.
    if (end_ == 0 && count >= buffer_.size()) {
        file.Write(in, count);
        return;
    }
    while (count > 0) {
        std::size_t n = std::min(buffer_.size() - end_, count);
        std::memcpy(buffer_.data() + end_, in, n);
        end_ += n;
        in += n;
        count -= n;
        if (end_ == buffer_.size()) write_out(file);
    }
}

void CArchive::Flush() {
    if (mode_ == load) {
        open_file(load);
        return;  // nothing waits to go out
    }
    write_out(open_file(store));
}

void CArchive::Close() {
    if (file_ == nullptr) return;
    CSocketFile& file = *file_;
    // Detached first, so that a flush that raises still leaves the archive closed.
    file_ = nullptr;
    if (mode_ == store) write_out(file);
}

void CArchive::write_out(CSocketFile& file) {
    std::size_t n = end_;
    // The bytes count as handed over even if the send fails: the connection is broken then,
    // and a later Close must not raise the same error again.
    end_ = 0;
    if (n > 0) file.Write(buffer_.data(), n);
}
