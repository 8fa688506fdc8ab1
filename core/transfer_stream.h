#pragma once

#include <cstddef>
#include <cstdint>

#include "core/keystream.h"

class CArchive;
class CFile;

// What the loops report progress to, as bytes done of the total; the dialogs' progress bar
// implements it with the position those bytes give.
class progress_bar {
  public:
    virtual ~progress_bar() = default;
    // The bar's position, 0..100 (PBM_SETPOS); the runs also set 0 when a run ends.
    virtual void set_pos(int position) = 0;
    // From the loops: done of total bytes carried. Once with done 0 when the header has been
    // acknowledged, so that both ends know the total, then after each chunk with done
    // counting it. The bar moves to the position of the bytes before that chunk
    // (chunk_position), so it gets one position per chunk and none for the header.
    virtual void carried(std::uint64_t done, std::uint64_t total);
};

enum class send_outcome { done, header_not_acknowledged, file_read_short, chunk_not_acknowledged };
// size_refused: the receiver would not take the size that the header announced (see
// file_arrival::size_announced); the header was never acknowledged.
enum class receive_outcome { done, header_short, chunk_short, size_refused };

inline constexpr std::uint64_t chunk_limit = 4096;
// No file of 2^53 bytes (8 PiB) or more is sent in earnest: a header that announces one was
// scrambled with a start value other than the receiver's, which gives a size of 2^53 or more
// for all but about one pair of start values in 2048.
inline constexpr std::uint64_t implausible_size = std::uint64_t{1} << 53;
// The buffer of the archive a loop reads from: room for several chunks, so that whole chunks
// that arrive together are received, and acknowledged, together.
inline constexpr std::size_t load_buffer_size = 64 * chunk_limit;

// n = min(size - done, 4096) in 64 bits.
std::uint64_t chunk_size(std::uint64_t size, std::uint64_t done);
// trunc(100 * done / (size + 1)) in double precision: 0..99.
int progress_value(std::uint64_t done, std::uint64_t size);
// The position once done bytes (done > 0) have been carried: the progress_value of the bytes
// before the chunk that ended at done.
int chunk_position(std::uint64_t done, std::uint64_t size);

// Which generator makes the content's keystream. Both give the same bytes; the bit-serial
// reference is there so that a test can pair a loop of one kind with a loop of the other.
enum class keystream_source { fast, reference };

// One file over one connection: the size header XOR the first eight keystream bytes, then
// acknowledged chunks. The caller seeds the keystream just before and closes everything
// afterwards; what the state holds after the loop is not defined (the fast generator works
// on a copy). A socket or file error propagates as CFileException.
//
// The keystream of a chunk does not depend on its data, so each side makes it while it waits
// for the other: the sender before it reads an ack, the receiver once it has sent one.
//
// chunks_in_flight 1 is the lock-step transfer: each chunk waits for the acknowledgement of
// the one before. A larger value lets the sender run that many chunks ahead of the
// acknowledgements; the bytes in both directions, the progress positions and the outcome for
// a given receiver stay those of the lock-step transfer.
send_outcome send_stream(CFile& file, CArchive& load, CArchive& store, keystream_state& keystream,
                         progress_bar& bar, keystream_source source = keystream_source::fast,
                         unsigned chunks_in_flight = 1);
receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar,
                               keystream_source source = keystream_source::fast);

// What the receiver does with the whole file before the last acknowledgement (the header's,
// for an empty file) tells the sender it has arrived: the caller stores it for good. It raises
// CFileException when it cannot, and that acknowledgement then never leaves. Once it has
// returned, the run cannot be abandoned any more: the last acknowledgement still leaves, and
// the file stays stored even where it cannot (last_acknowledgement_lost).
class file_arrival {
  public:
    virtual ~file_arrival() = default;
    // The size the header announced, before its acknowledgement: false refuses it, and the
    // loop ends with size_refused, the header unacknowledged. Everything is taken unless the
    // caller says otherwise.
    virtual bool size_announced(std::uint64_t size) {
        (void)size;
        return true;
    }
    virtual void store_file() = 0;
    // The stored file's last acknowledgement could not be sent (the sender has gone): the
    // loop still ends with done, but the sender may not have been told.
    virtual void last_acknowledgement_lost() {}
};

// As above, with the file stored through arrival before the last acknowledgement; every
// other acknowledgement leaves where it does above.
receive_outcome receive_stream(CFile& file, CArchive& load, CArchive& store,
                               keystream_state& keystream, progress_bar& bar, file_arrival& arrival,
                               keystream_source source = keystream_source::fast);
