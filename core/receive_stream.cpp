#include "core/stream_parts.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/cancel_scope.h"
#include "platform/file.h"

using namespace stream_parts;

namespace {

// The file as it is once written: nothing more to do before the last acknowledgement.
class written_is_arrived final : public file_arrival {
  public:
    void store_file() override {}
};

// The file is stored: a cancel from now on must not keep the sender from hearing so.
void send_last_ack(CArchive& store) {
    cancel_token never;
    cancel_scope past_return(never);
    send_ack(store);
}

}  // namespace

receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar,
                               keystream_source source) {
    written_is_arrived arrival;
    return receive_stream(file, load, store, keystream, bar, arrival, source);
}

receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar, file_arrival& arrival,
                               keystream_source source) {
    const std::uint64_t mask = size_mask(keystream);
    chunk_keystream content_keystream(keystream, source);

    std::array<std::uint8_t, 8> header{};
    if (load.Read(header.data(), header.size()) != header.size())
        return receive_outcome::header_short;
    // Decoded before the acknowledgement, which is the last one for an empty file.
    const std::uint64_t size = from_little_endian(header) ^ mask;
    if (size == 0) {
        arrival.store_file();
        send_last_ack(store);
        return receive_outcome::done;
    }
    send_ack(store);
    content_keystream.prepare(chunk_size(size, 0));

    chunk_buffer buffer;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (load.Read(buffer.data(), n) != n) return receive_outcome::chunk_short;
        const bool last = done + n >= size;
        // The acknowledgement leaves before the chunk is decoded or stored, but for the last
        // one, which waits until the file is stored.
        if (!last) send_ack(store);
        content_keystream.apply(buffer.data(), n);
        // The next chunk's keystream, while the sender sends that chunk.
        if (!last) content_keystream.prepare(chunk_size(size, done + n));
        file.Write(buffer.data(), n);
        file.Flush();
        bar.set_pos(progress_value(done, size));
        done += n;
        if (last) {
            arrival.store_file();
            send_last_ack(store);
        }
    }
    return receive_outcome::done;
}
