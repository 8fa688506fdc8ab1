#include "core/transfer_stream.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "core/keystream_fast.h"
#include "platform/archive.h"
#include "platform/file.h"

namespace {

using chunk_buffer = std::array<std::uint8_t, chunk_limit>;

constexpr std::uint8_t ack_byte = 1;

// The content's keystream, one chunk ahead: prepare(n) makes the next n bytes while the loop
// would otherwise only wait, apply uses them. Bytes are taken from the generator in the same
// order and number as XORing byte by byte would take them.
class chunk_keystream {
  public:
    chunk_keystream(keystream_state& state, keystream_source source) : state_(state) {
        if (source == keystream_source::fast) fast_.emplace(state);
    }

    void prepare(std::size_t n) {
        if (fast_) {
            fast_->fill(pad_.data(), n);
        } else {
            for (std::size_t i = 0; i < n; ++i) pad_[i] = keystream_byte(state_);
        }
        prepared_ = n;
    }

    // data[i] ^= the next keystream byte; prepares them first if that was not done. The loops
    // prepare exactly the n of the chunk that comes next.
    void apply(std::uint8_t* data, std::size_t n) {
        if (prepared_ == 0) prepare(n);
        std::size_t i = 0;
        // Eight bytes at a time; memcpy, since data has no alignment to rely on.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::uint64_t key;
            std::memcpy(&word, data + i, 8);
            std::memcpy(&key, pad_.data() + i, 8);
            word ^= key;
            std::memcpy(data + i, &word, 8);
        }
        for (; i < n; ++i) data[i] ^= pad_[i];
        prepared_ = 0;
    }

  private:
    keystream_state& state_;
    std::optional<keystream_fast> fast_;
    chunk_buffer pad_;
    std::size_t prepared_ = 0;
};

// The first eight keystream bytes, the first of them most significant.
std::uint64_t size_mask(keystream_state& keystream) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask = (mask << 8) | keystream_byte(keystream);
    return mask;
}

std::array<std::uint8_t, 8> to_little_endian(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::uint64_t from_little_endian(const std::array<std::uint8_t, 8>& bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

void send_ack(CArchive& store) {
    store.Write(&ack_byte, 1);
    store.Flush();
}

// Any one byte counts as an acknowledgement; only its absence matters.
bool ack_arrives(CArchive& load) {
    std::uint8_t ack = 0;
    return load.Read(&ack, 1) == 1;
}

}  // namespace

std::uint64_t chunk_size(std::uint64_t size, std::uint64_t done) {
    const std::uint64_t left = size - done;
    return left < chunk_limit ? left : chunk_limit;
}

int progress_value(std::uint64_t done, std::uint64_t size) {
    // size + 1 wraps to 0 for the largest size a header can decode to; 2^64 is what it means.
    const std::uint64_t beyond = size + 1;
    const double divisor = beyond != 0 ? static_cast<double>(beyond) : 18446744073709551616.0;
    return static_cast<int>(100.0 * static_cast<double>(done) / divisor);
}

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
