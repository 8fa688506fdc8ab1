#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The file exception of the layer. For files, cause is the errno value; for sockets (raised
// by CSocketFile), cause is the Windows Sockets code and is_socket_error is true.
class CFileException : public std::runtime_error {
  public:
    CFileException(int cause, std::string what, bool is_socket_error = false);
    int cause() const noexcept { return cause_; }
    bool is_socket_error() const noexcept { return is_socket_error_; }

  private:
    int cause_;
    bool is_socket_error_;
};

// A local file, opened on a path in the file system's own (UTF-8) encoding.
class CFile {
  public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,     // with modeWrite: create, or cut an existing file to zero
        modeCreateNew = 0x2000,  // with modeWrite: create, failing if the path exists
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False on failure; the errno value is then in last_open_error().
    bool Open(const std::string& path, unsigned flags);
    int last_open_error() const noexcept { return open_error_; }

    // Returns the bytes read: fewer than count only at the end of the file.
    unsigned Read(void* buffer, unsigned count);
    void Write(const void* buffer, unsigned count);
    void Flush();  // to the disk (fdatasync)
    std::uint64_t GetLength() const;
    // Releases the descriptor in any case; raises if the system reports a failure.
    void Close();
    bool is_open() const noexcept { return fd_ >= 0; }
    int handle() const noexcept { return fd_; }

    static void Remove(const std::string& path);
    static void Rename(const std::string& from, const std::string& to);

  private:
    int fd_ = -1;
    int open_error_ = 0;
};
