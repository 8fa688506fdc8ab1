#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include "core/stream_parts.h"
#include "core/stream_timing.h"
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

// With the flush at the end no chunk's flush is anything the sender waits for, so the chunks
// that have arrived together are decoded into one buffer and go to the file in one write, and
// the bar moves for each of them then, in order.
class file_batch {
  public:
    static constexpr unsigned limit = load_buffer_size / chunk_limit;

    file_batch(CFile& file, progress_bar& bar, std::uint64_t size)
        : file_(file), bar_(bar), size_(size) {}

    std::uint8_t* next() noexcept { return bytes_.data() + used_; }
    bool full() const noexcept { return chunks_ == limit; }
    void add(unsigned n, std::uint64_t done_before) noexcept {
        if (chunks_ == 0) first_done_ = done_before;
        used_ += n;
        ++chunks_;
    }
    void write() {
        if (chunks_ == 0) return;
        file_.Write(bytes_.data(), static_cast<unsigned>(used_));
        file_.Flush();
        for (std::uint64_t done = first_done_; chunks_ > 0; --chunks_) {
            done += chunk_size(size_, done);
            bar_.carried(done, size_);
        }
        used_ = 0;
    }

  private:
    CFile& file_;
    progress_bar& bar_;
    const std::uint64_t size_;
    std::array<std::uint8_t, limit * chunk_limit> bytes_;
    std::size_t used_ = 0;
    unsigned chunks_ = 0;
    std::uint64_t first_done_ = 0;
};

// The flush after a chunk, timed for a listener if there is one.
void flush_listened(CFile& file, unsigned n, stream_listener* listener) {
    if (listener == nullptr) return file.Flush();
    const auto start = std::chrono::steady_clock::now();
    file.Flush();
    listener->chunk_flushed(n, std::chrono::steady_clock::now() - start);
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
    // Made once the size is known, from the state the mask left.
    chunk_keystream content_keystream(keystream, source);
    content_keystream.prepare(chunk_size(size, 0));

    chunk_buffer buffer;
    acks_ahead ahead;
    stream_listener* const listener = stream_listening::on_this_thread();
    std::unique_ptr<file_batch> batch;
    if (file.GetFlushMode() == flush_mode::write_out_only)
        batch = std::make_unique<file_batch>(file, bar, size);
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        // What has come so far goes to the file before the next receive.
        if (batch && load.GetBufferedCount() < n) batch->write();
        std::uint8_t* chunk = batch ? batch->next() : buffer.data();
        if (load.Read(chunk, n) != n) {
            if (batch) batch->write();
            return receive_outcome::chunk_short;
        }
        const bool last = done + n >= size;
        // The acknowledgement leaves before the chunk is decoded or stored, but for the last
        // one, which waits until the file is stored.
        if (!last) ahead.chunk_received(load, store, size - (done + n));
        // A sender with chunks in flight: their keystream cannot wait for the next one.
        if (load.GetBufferedCount() >= chunk_limit) content_keystream.make_ahead();
        content_keystream.apply(chunk, n);
        // The next chunk's keystream, while the sender sends that chunk.
        if (!last) content_keystream.prepare(chunk_size(size, done + n));
        if (batch) {
            batch->add(n, done);
            if (batch->full() || last) batch->write();
        } else {
            file.Write(chunk, n);
            flush_listened(file, n, listener);
            bar.carried(done + n, size);
        }
        done += n;
        if (last) {
            arrival.store_file();
            send_last_ack(store, arrival);
        }
    }
    return receive_outcome::done;
}
