#include <algorithm>
#include <array>
#include <memory>

#include "core/stream_parts.h"
#include "core/stream_timing.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"

using namespace stream_parts;

namespace {

// The header goes out alone and waits for its acknowledgement whatever the window, so that a
// receiver that never takes the header ends every run the same way.
bool header_acknowledged(CArchive& load, CArchive& store, chunk_keystream& content_keystream,
                         std::uint64_t mask, std::uint64_t size) {
    const auto header = to_little_endian(size ^ mask);
    store.Write(header.data(), header.size());
    store.Flush();
    if (size > 0) content_keystream.prepare(chunk_size(size, 0));
    return ack_arrives(load);
}

send_outcome send_lock_step(CFile& file, CArchive& load, CArchive& store,
                            chunk_keystream& content_keystream, progress_bar& bar,
                            std::uint64_t size) {
    chunk_buffer buffer;
    stream_listener* const listener = stream_listening::on_this_thread();
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (file.Read(buffer.data(), n) != n) return send_outcome::file_read_short;
        content_keystream.apply(buffer.data(), n);
        store.Write(buffer.data(), n);
        store.Flush();
        // While the chunk travels and the receiver stores it.
        if (done + n < size) content_keystream.prepare(chunk_size(size, done + n));
        if (!ack_arrives(load)) return send_outcome::chunk_not_acknowledged;
        if (listener != nullptr) listener->chunk_acknowledged(n);
        bar.carried(done + n, size);
        done += n;
    }
    return send_outcome::done;
}

// The acknowledgements still due for chunks already sent: a count, since they arrive in the
// order of their chunks. Each one moves the bar from the bytes done before its chunk, exactly
// where the lock-step loop puts it.
class acks_due {
  public:
    acks_due(CArchive& load, progress_bar& bar, std::uint64_t size)
        : load_(load), bar_(bar), size_(size) {}

    unsigned count() const noexcept { return due_; }
    void chunk_sent() noexcept { ++due_; }

    // False when the connection ended before the oldest one came.
    bool take_oldest() {
        if (!ack_arrives(load_)) return false;
        --due_;
        acknowledged_ += chunk_size(size_, acknowledged_);
        bar_.carried(acknowledged_, size_);
        return true;
    }
    // Those that have already been received, without waiting for more.
    void take_arrived() {
        while (due_ > 0 && !load_.IsBufferEmpty()) take_oldest();
    }
    bool take_all() {
        while (due_ > 0) {
            if (!take_oldest()) return false;
        }
        return true;
    }

  private:
    CArchive& load_;
    progress_bar& bar_;
    const std::uint64_t size_;
    std::uint64_t acknowledged_ = 0;
    unsigned due_ = 0;
};

// Chunks read and scrambled, sent together in one write: when several acknowledgements come
// at once, the chunks they make room for leave in one send instead of one each.
class chunk_batch {
  public:
    static constexpr unsigned limit = 64;

    std::uint8_t* next() noexcept { return bytes_.data() + used_; }
    void add(unsigned n) noexcept {
        used_ += n;
        ++chunks_;
    }
    unsigned chunks() const noexcept { return chunks_; }
    void send(CArchive& store) {
        if (used_ == 0) return;
        store.Write(bytes_.data(), used_);
        store.Flush();
        used_ = 0;
        chunks_ = 0;
    }

  private:
    std::array<std::uint8_t, limit * chunk_limit> bytes_;
    std::size_t used_ = 0;
    unsigned chunks_ = 0;
};

// Up to window chunks travel before their acknowledgements, with the same bytes in the same
// order as the lock-step loop. Every failure is taken in the order the lock-step loop meets
// it: the chunks before a read of the file that fails or comes up short are sent and their
// acknowledgements taken first. This cannot deadlock against a receiver that acknowledges as
// it reads: nothing waits for an acknowledgement with a chunk unsent, and at most window
// (1024) acknowledgement bytes are ever unread here, far less than any socket buffer, so the
// receiver's acknowledgement never waits and it keeps taking chunks.
send_outcome send_windowed(CFile& file, CArchive& load, CArchive& store,
                           chunk_keystream& content_keystream, progress_bar& bar,
                           std::uint64_t size, unsigned window) {
    acks_due acks(load, bar, size);
    auto batch = std::make_unique<chunk_batch>();
    content_keystream.make_ahead();
    for (std::uint64_t done = 0; done < size;) {
        if (acks.count() == window && !acks.take_oldest())
            return send_outcome::chunk_not_acknowledged;
        acks.take_arrived();
        const unsigned room = std::min(window - acks.count(), chunk_batch::limit);
        // The chunks there is room for, read in one go: a file reads short only at its end, so
        // the whole chunks before that are the ones chunk by chunk reads would give. A read
        // that fails takes the chunks it was reading with it.
        std::uint64_t wanted = 0;
        for (unsigned k = 0; k < room && done + wanted < size; ++k)
            wanted += chunk_size(size, done + wanted);
        std::uint8_t* read_into = batch->next();
        unsigned got = 0;
        try {
            got = file.Read(read_into, static_cast<unsigned>(wanted));
        } catch (const CFileException&) {
            if (!acks.take_all()) return send_outcome::chunk_not_acknowledged;
            throw;
        }
        for (unsigned used = 0;;) {
            const auto n = static_cast<unsigned>(chunk_size(size, done));
            if (done == size || got - used < n) break;
            content_keystream.apply(read_into + used, n);
            batch->add(n);
            acks.chunk_sent();
            done += n;
            used += n;
            if (done < size) content_keystream.prepare(chunk_size(size, done));
        }
        batch->send(store);
        if (got != wanted)
            return acks.take_all() ? send_outcome::file_read_short
                                   : send_outcome::chunk_not_acknowledged;
    }
    return acks.take_all() ? send_outcome::done : send_outcome::chunk_not_acknowledged;
}

}  // namespace

send_outcome send_stream(CFile& file, CArchive& load, CArchive& store, keystream_state& keystream,
                         progress_bar& bar, keystream_source source, unsigned chunks_in_flight) {
    const std::uint64_t mask = size_mask(keystream);
    const std::uint64_t size = file.GetLength();
    chunk_keystream content_keystream(keystream, source);

    if (!header_acknowledged(load, store, content_keystream, mask, size))
        return send_outcome::header_not_acknowledged;
    bar.carried(0, size);
    if (chunks_in_flight <= 1)
        return send_lock_step(file, load, store, content_keystream, bar, size);
    return send_windowed(file, load, store, content_keystream, bar, size, chunks_in_flight);
}
