#include <algorithm>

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

// The file is stored: a cancel from now on must not keep the sender from hearing so, and a
// sender that has gone meanwhile changes nothing about the file.
void send_last_ack(CArchive& store, file_arrival& arrival) {
    cancel_token never;
    cancel_scope past_return(never);
    try {
        send_ack(store);
    } catch (const CFileException&) {
        arrival.last_acknowledgement_lost();
    }
}

// A sender with chunks in flight can have several whole chunks here at once. They count as
// received as soon as they are in the load buffer, so their acknowledgements leave together
// with the first one's, in one send, before any of them is decoded or stored: the same bytes
// in the same order, but sooner, and one send instead of one each. The last chunk's never goes
// ahead: it waits until the file is stored. A lock-step sender never has more than one chunk
// on its way, and is acknowledged exactly as before.
class acks_ahead {
  public:
    // For a chunk that is not the file's last, with left bytes of the file after it.
    void chunk_received(const CArchive& load, CArchive& store, std::uint64_t left) {
        if (sent_ahead_ > 0) {
            --sent_ahead_;
            return;
        }
        const std::uint64_t whole_chunks_held = load.GetBufferedCount() / chunk_limit;
        const std::uint64_t chunks_before_last = (left - 1) / chunk_limit;
        sent_ahead_ = static_cast<unsigned>(std::min(whole_chunks_held, chunks_before_last));
        send_acks(store, 1 + sent_ahead_);
    }

  private:
    unsigned sent_ahead_ = 0;  // received chunks after this one whose acknowledgements left
};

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
    // Decoded before the acknowledgement, which is the last one for an empty file, and which
    // a size that cannot be stored never gets.
    const std::uint64_t size = from_little_endian(header) ^ mask;
    if (!arrival.size_announced(size)) return receive_outcome::size_refused;
    if (size == 0) {
        arrival.store_file();
        send_last_ack(store, arrival);
        bar.carried(0, 0);
        return receive_outcome::done;
    }
    send_ack(store);
    bar.carried(0, size);
    content_keystream.prepare(chunk_size(size, 0));

    chunk_buffer buffer;
    acks_ahead ahead;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (load.Read(buffer.data(), n) != n) return receive_outcome::chunk_short;
        const bool last = done + n >= size;
        // The acknowledgement leaves before the chunk is decoded or stored, but for the last
        // one, which waits until the file is stored.
        if (!last) ahead.chunk_received(load, store, size - (done + n));
        content_keystream.apply(buffer.data(), n);
        // The next chunk's keystream, while the sender sends that chunk.
        if (!last) content_keystream.prepare(chunk_size(size, done + n));
        file.Write(buffer.data(), n);
        file.Flush();
        bar.carried(done + n, size);
        done += n;
        if (last) {
            arrival.store_file();
            send_last_ack(store, arrival);
        }
    }
    return receive_outcome::done;
}
