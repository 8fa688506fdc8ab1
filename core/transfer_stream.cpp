#include "core/transfer_stream.h"

#include <array>
#include <cstddef>

#include "platform/archive.h"
#include "platform/file.h"

namespace {

using chunk_buffer = std::array<std::uint8_t, chunk_limit>;

constexpr std::uint8_t ack_byte = 1;

// Every keystream byte of the content goes through here, so that a faster generator can
// take over in one place.
void xor_with_keystream(keystream_state& keystream, std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) data[i] ^= keystream_byte(keystream);
}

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
                         progress_bar& bar) {
    const std::uint64_t mask = size_mask(keystream);
    const std::uint64_t size = file.GetLength();

    const auto header = to_little_endian(size ^ mask);
    store.Write(header.data(), header.size());
    store.Flush();
    if (!ack_arrives(load)) return send_outcome::header_not_acknowledged;

    chunk_buffer buffer;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (file.Read(buffer.data(), n) != n) return send_outcome::file_read_short;
        xor_with_keystream(keystream, buffer.data(), n);
        store.Write(buffer.data(), n);
        store.Flush();
        if (!ack_arrives(load)) return send_outcome::chunk_not_acknowledged;
        bar.set_pos(progress_value(done, size));
        done += n;
    }
    return send_outcome::done;
}

receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar) {
    const std::uint64_t mask = size_mask(keystream);

    std::array<std::uint8_t, 8> header{};
    if (load.Read(header.data(), header.size()) != header.size())
        return receive_outcome::header_short;
    send_ack(store);
    const std::uint64_t size = from_little_endian(header) ^ mask;

    chunk_buffer buffer;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<unsigned>(chunk_size(size, done));
        if (load.Read(buffer.data(), n) != n) return receive_outcome::chunk_short;
        // The acknowledgement leaves before the chunk is decoded or stored.
        send_ack(store);
        xor_with_keystream(keystream, buffer.data(), n);
        file.Write(buffer.data(), n);
        file.Flush();
        bar.set_pos(progress_value(done, size));
        done += n;
    }
    return receive_outcome::done;
}
