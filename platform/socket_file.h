#pragma once

#include <cstddef>

class CSocket;

// A byte stream over a connected CSocket. Closing it detaches from the socket without
// closing the socket. A socket error raises CFileException with the Windows Sockets code.
class CSocketFile {
  public:
    explicit CSocketFile(CSocket* socket, bool archive_compatible = true);
    ~CSocketFile() = default;
    CSocketFile(const CSocketFile&) = delete;
    CSocketFile& operator=(const CSocketFile&) = delete;

    // Waits for at least one byte; returns 0 only when the peer has closed in order.
    std::size_t Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    void Close() noexcept { socket_ = nullptr; }
    CSocket* socket() const noexcept { return socket_; }

  private:
    CSocket* socket_;
};
