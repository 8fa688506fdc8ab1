#pragma once

#include <cstddef>
#include <vector>

class CSocketFile;

// A buffered archive over a socket file, for loading (reading) or storing (writing).
// Read returns fewer bytes than asked only when the connection ended in order; a socket
// error raises CFileException.
class CArchive {
  public:
    enum Mode { store = 0, load = 1 };

    CArchive(CSocketFile* file, Mode mode, std::size_t buffer_size = 4096);
    // Closes without flushing and without throwing if Close was not called.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    std::size_t Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    void Flush();
    // A storing archive flushes what it still holds; the archive is detached even if that
    // flush raises. Closing a closed archive does nothing; any other use of it raises.
    void Close();
    bool IsLoading() const noexcept { return mode_ == load; }
    // Whether the buffer holds nothing: when loading, the next Read has to ask the file.
    bool IsBufferEmpty() const noexcept { return begin_ == end_; }
    // When loading, the bytes already received that the next Reads take before asking the file.
    std::size_t GetBufferedCount() const noexcept { return end_ - begin_; }

  private:
    // The attached file, if the archive is open and in the needed mode; raises otherwise.
    CSocketFile& open_file(Mode needed) const;
    void write_out(CSocketFile& file);

    CSocketFile* file_;
    Mode mode_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;  // load: next unread byte
    std::size_t end_ = 0;    // load: end of the bytes held; store: bytes collected
};
