#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/keystream.h"

// A generator that gives exactly the bytes keystream_byte would give from the same state, a
// block of raw words at a time instead of a bit. docs/keystream.md explains how; the parts
// live in core/keystream/.

// How the bytes are made; all paths give the same bytes. portable: one generator in 64-bit
// words in plain C++, data bits taken out with a table; what every CPU has. x86_scalar: the
// same with its step in x86-64 assembly. avx2: four generators a quarter block apart in the
// vector unit, decimated by the scalar units alongside, the same table (AVX2 and BMI2).
// bmi2: avx2 with PEXT for the table, where PEXT is fast.
enum class keystream_path { portable, x86_scalar, avx2, bmi2 };

bool keystream_path_available(keystream_path path);
// Threads that suit this machine for making a keystream ahead: its spare processors, up to
// four.
unsigned keystream_helpers_here();
// The path a generator takes unless told otherwise.
keystream_path fastest_keystream_path();

// True when the raw output of a generator in this state becomes all zeros from some clock on,
// so that keystream_byte would at some point never return: exactly when p/q is a non-negative
// integer. Decided from p and q, without clocking.
bool keystream_degenerates(const keystream_state& state);

// True when, from some byte on, every keystream byte is the same: decided exactly for raw
// periods up to 65536 bits, and false for longer ones. False for a degenerate state.
bool keystream_becomes_constant(const keystream_state& state);

// When the raw bits of a generator in this state repeat within 65536 bits: after how many
// bytes its bytes repeat, at the least (1 for constant bytes). 0 for longer raw periods and
// for a degenerate state.
std::size_t keystream_short_period(const keystream_state& state);

// Threads of a generator's own that make its bytes ahead, from independent places in the raw
// stream, so that the caller only takes them; the same bytes either way. They start once
// after_bytes have been taken, so that a short stream starts none; a thread the system
// refuses is left out, and the caller makes its share.
struct keystream_helping {
    unsigned threads = 0;
    std::uint64_t after_bytes = std::uint64_t{1} << 20;
};

class keystream_fast {
  public:
    // Continues where state is: the first byte is the one keystream_byte(state) would give
    // next. A degenerate state gives its bytes while there are any, then zeros where
    // keystream_byte would never return. A path the CPU lacks gives way to the portable one.
    explicit keystream_fast(const keystream_state& state);
    keystream_fast(const keystream_state& state, keystream_path path);
    keystream_fast(const keystream_state& state, keystream_path path, keystream_helping helping);
    keystream_fast(keystream_fast&&) noexcept;
    keystream_fast& operator=(keystream_fast&&) noexcept;
    ~keystream_fast();

    void fill(std::uint8_t* out, std::size_t n);
    // data[i] ^= next keystream byte, for n bytes.
    void xor_into(std::uint8_t* data, std::size_t n);

    keystream_path path() const;
    // For a generator made without them: threads start making bytes ahead, as they would
    // have been told at the start (after_bytes counts from the first byte).
    void add_helpers(unsigned threads);
    // The threads making bytes ahead: 0 before they start, when the caller makes the bytes,
    // and for a keystream that is made once and copied or runs out into zeros.
    unsigned helpers() const;

  private:
    struct engine;
    std::unique_ptr<engine> engine_;
};
