#pragma once

#include "platform/archive.h"
#include "platform/socket_file.h"

class CSocket;

// The byte stream of one transfer: a socket file over the connected socket and two archives
// over it, the load archive made first, with room for several chunks (load_buffer_size); the
// store archive has a 4096-byte buffer.
class socket_stream {
  public:
    explicit socket_stream(CSocket& connected);
    socket_stream(const socket_stream&) = delete;
    socket_stream& operator=(const socket_stream&) = delete;

    CArchive& load() noexcept { return load_; }
    CArchive& store() noexcept { return store_; }

    // The load archive closed, then the store archive, then the socket file, which leaves the
    // socket itself open.
    void close() noexcept;

  private:
    CSocketFile file_;
    CArchive load_;
    CArchive store_;
};
