#include "core/stream_parts.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"

using namespace stream_parts;

send_outcome send_stream(CFile& file, CArchive& load, CArchive& store, keystream_state& keystream,
                         progress_bar& bar, keystream_source source) {
    const std::uint64_t mask = size_mask(keystream);
    const std::uint64_t size = file.GetLength();
    chunk_keystream content_keystream(keystream, source);

    const auto header = to_little_endian(size ^ mask);
    store.Write(header.data(), header.size());
    store.Flush();
    if (size > 0) content_keystream.prepare(chunk_size(size, 0));
    if (!ack_arrives(load)) return send_outcome::header_not_acknowledged;

    chunk_buffer buffer;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (file.Read(buffer.data(), n) != n) return send_outcome::file_read_short;
        content_keystream.apply(buffer.data(), n);
        store.Write(buffer.data(), n);
        store.Flush();
        // While the chunk travels and the receiver stores it.
        if (done + n < size) content_keystream.prepare(chunk_size(size, done + n));
        if (!ack_arrives(load)) return send_outcome::chunk_not_acknowledged;
        bar.set_pos(progress_value(done, size));
        done += n;
    }
    return send_outcome::done;
}
