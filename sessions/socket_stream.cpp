#include "sessions/socket_stream.h"

#include "core/transfer_stream.h"
#include "platform/file.h"

namespace {

constexpr std::size_t archive_buffer = 4096;

void close_archive(CArchive& archive) noexcept {
    // Every write of the stream is flushed at once, so a store archive holds something only
    // when its own flush failed; sending it again cannot change how the run ends.
    try {
        archive.Close();
    } catch (const CFileException&) {
    }
}

}  // namespace

socket_stream::socket_stream(CSocket& connected)
    : file_(&connected, true),
      load_(&file_, CArchive::load, load_buffer_size),
      store_(&file_, CArchive::store, archive_buffer) {}

void socket_stream::close() noexcept {
    close_archive(load_);
    close_archive(store_);
    file_.Close();
}
