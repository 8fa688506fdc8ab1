#pragma once

// What the sending and the receiving loop share: the content's keystream one chunk ahead, the
// size mask, the header's byte order and the acknowledgement byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/keystream.h"
#include "core/keystream_fast.h"
#include "core/transfer_stream.h"

class CArchive;

namespace stream_parts {

using chunk_buffer = std::array<std::uint8_t, chunk_limit>;

// The content's keystream, one chunk ahead: prepare(n) makes the next n bytes while the loop
// would otherwise only wait, apply uses them. Bytes are taken from the generator in the same
// order and number as XORing byte by byte would take them. When chunks travel several at a
// time, so that the keystream of one can no longer be made while the loop waits for the
// other side, threads of the generator's own make its bytes ahead (keystream_helpers_here),
// past the first MiB.
class chunk_keystream {
  public:
    chunk_keystream(keystream_state& state, keystream_source source);

    // From now on, made ahead: for the sender with chunks in flight, for the receiver once
    // chunks arrive together.
    void make_ahead();

    // Once threads make the bytes ahead there is nothing left to prepare, and apply takes
    // them straight from where they were made.
    void prepare(std::size_t n);
    // data[i] ^= the next keystream byte; prepares them first if that was not done. The loops
    // prepare exactly the n of the chunk that comes next.
    void apply(std::uint8_t* data, std::size_t n);

  private:
    keystream_state& state_;
    std::optional<keystream_fast> fast_;
    chunk_buffer pad_;
    std::size_t prepared_ = 0;
    bool ahead_ = false;
};

// The first eight keystream bytes, the first of them most significant.
std::uint64_t size_mask(keystream_state& keystream);

std::array<std::uint8_t, 8> to_little_endian(std::uint64_t value);
std::uint64_t from_little_endian(const std::array<std::uint8_t, 8>& bytes);

// One acknowledgement byte, written and flushed.
void send_ack(CArchive& store);
// count acknowledgement bytes in one send.
void send_acks(CArchive& store, std::size_t count);
// Any one byte counts as an acknowledgement; only its absence matters.
bool ack_arrives(CArchive& load);

}  // namespace stream_parts
