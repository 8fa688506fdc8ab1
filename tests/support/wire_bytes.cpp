/*
 * Works out expected wire bytes; each call seeds anew and so starts at keystream byte 0.
 */
#include "tests/support/wire_bytes.h"

#include "core/keystream.h"

bytes fresh_keystream(std::size_t n) {
    keystream_state state;
    keystream_seed(state);
    bytes stream(n);
    for (auto& byte : stream) byte = keystream_byte(state);
    return stream;
}

bytes expected_header(std::uint64_t size) {
    const bytes k = fresh_keystream(8);
    bytes header(8);
    // For size 258, byte 0 is 2 ^ k[7], byte 1 is 1 ^ k[6], and the rest are plain keystream
    // bytes.
    for (int i = 0; i < 8; ++i) header[i] = static_cast<std::uint8_t>(size >> (8 * i)) ^ k[7 - i];
    return header;
}

bytes scrambled(const bytes& content) {
    const bytes k = fresh_keystream(8 + content.size());
    bytes out(content.size());
    for (std::size_t j = 0; j < content.size(); ++j) out[j] = content[j] ^ k[8 + j];
    return out;
}
