#pragma once

#include <cstdint>

#include "tests/support/temp_folder.h"

// What a transfer puts on the wire, worked out from a keystream instance of its own.

// The first n keystream bytes after seeding.
bytes fresh_keystream(std::size_t n);

// The size header as it must travel: byte i of size (little-endian) XOR k(7 - i).
bytes expected_header(std::uint64_t size);

// Content as it travels: file byte j XOR k(8 + j).
bytes scrambled(const bytes& content);
