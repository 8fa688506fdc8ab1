#include "core/stream_parts.h"

#include <cstring>

#include "platform/archive.h"

namespace stream_parts {

namespace {

constexpr std::uint8_t ack_byte = 1;

}  // namespace

chunk_keystream::chunk_keystream(keystream_state& state, keystream_source source) : state_(state) {
    if (source == keystream_source::fast) fast_.emplace(state);
}

void chunk_keystream::make_ahead() {
    if (ahead_ || !fast_) return;
    ahead_ = true;
    fast_->add_helpers(keystream_helpers_here());
}

void chunk_keystream::prepare(std::size_t n) {
    if (fast_) {
        if (fast_->helpers() > 0) return;
        fast_->fill(pad_.data(), n);
    } else {
        for (std::size_t i = 0; i < n; ++i) pad_[i] = keystream_byte(state_);
    }
    prepared_ = n;
}

void chunk_keystream::apply(std::uint8_t* data, std::size_t n) {
    if (prepared_ == 0) {
        if (fast_ && fast_->helpers() > 0) return fast_->xor_into(data, n);
        prepare(n);
    }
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

std::uint64_t size_mask(keystream_state& keystream) {
    std::uint64_t mask = 0;
    // The first byte drawn ends up highest; the header goes out lowest byte first, so its first
    // byte is masked with the eighth drawn.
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
    send_acks(store, 1);
}

void send_acks(CArchive& store, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) store.Write(&ack_byte, 1);
    store.Flush();
}

bool ack_arrives(CArchive& load) {
    std::uint8_t ack = 0;
    return load.Read(&ack, 1) == 1;
}

}  // namespace stream_parts

std::uint64_t chunk_size(std::uint64_t size, std::uint64_t done) {
    // done must not exceed size, or the subtraction wraps; when they are equal the result is 0.
    const std::uint64_t left = size - done;
    return left < chunk_limit ? left : chunk_limit;
}

// Dividing by size + 1 makes 99 of 99 give 99 rather than 100, and lets size 0 divide by 1.
int progress_value(std::uint64_t done, std::uint64_t size) {
    // size + 1 wraps to 0 for the largest size a header can decode to; 2^64 is what it means.
    const std::uint64_t beyond = size + 1;
    const double divisor = beyond != 0 ? static_cast<double>(beyond) : 18446744073709551616.0;
    return static_cast<int>(100.0 * static_cast<double>(done) / divisor);
}

int chunk_position(std::uint64_t done, std::uint64_t size) {
    // Every chunk but the last is whole, so the one that ended at done began at the last
    // multiple of the chunk size below it.
    return progress_value((done - 1) / chunk_limit * chunk_limit, size);
}

void progress_bar::carried(std::uint64_t done, std::uint64_t total) {
    if (done > 0) set_pos(chunk_position(done, total));
}
