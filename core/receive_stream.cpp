#include "core/stream_parts.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"

using namespace stream_parts;

receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar,
                               keystream_source source) {
    const std::uint64_t mask = size_mask(keystream);
    chunk_keystream content_keystream(keystream, source);

    std::array<std::uint8_t, 8> header{};
    if (load.Read(header.data(), header.size()) != header.size())
        return receive_outcome::header_short;
    send_ack(store);
    const std::uint64_t size = from_little_endian(header) ^ mask;
    if (size > 0) content_keystream.prepare(chunk_size(size, 0));

    chunk_buffer buffer;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (load.Read(buffer.data(), n) != n) return receive_outcome::chunk_short;
        // The acknowledgement leaves before the chunk is decoded or stored.
        send_ack(store);
        content_keystream.apply(buffer.data(), n);
        // The next chunk's keystream, while the sender sends that chunk.
        if (done + n < size) content_keystream.prepare(chunk_size(size, done + n));
        file.Write(buffer.data(), n);
        file.Flush();
        bar.set_pos(progress_value(done, size));
        done += n;
    }
    return receive_outcome::done;
}
