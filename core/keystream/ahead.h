#pragma once

// Keystream bytes made ahead by threads of their own, segment by segment (segments.h), for
// one reader. A few segments are made at once, each by whichever thread claims it first,
// the reader's own included when the next one is not claimed yet; each is stitched to the one
// before as soon as both are made. Threads that find nothing to claim sleep until the reader
// has freed half the segments.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/keystream/segments.h"

namespace keystream_detail {

class segments_ahead {
  public:
    // Segment 0 starts at u; before holds the data bits that precede it in the stream. With
    // helpers = 0 every segment is made on the reader's thread, when it asks.
    segments_ahead(const segment_plan& plan, const limbs& u, partial_byte before, unsigned helpers);
    ~segments_ahead();
    segments_ahead(const segments_ahead&) = delete;
    segments_ahead& operator=(const segments_ahead&) = delete;

    struct bytes {
        const std::uint8_t* data;
        std::size_t size;
    };
    // The whole bytes of the next segment, valid until the next call.
    bytes next();

    unsigned helpers() const noexcept { return static_cast<unsigned>(threads_.size()); }

  private:
    struct slot;
    using lock = std::unique_lock<std::mutex>;

    slot& slot_of(std::uint64_t segment);
    bool can_claim() const noexcept;
    // Claims the next segment, makes it with the lock released, and stitches what it can.
    void make_next(lock& held, segment_scratch& scratch);
    void stitch_in_order(lock& held);
    void help();
    void wake_a_helper_if_worth_it();

    const segment_plan plan_;
    std::mutex mutex_;
    std::condition_variable helpers_wake_;
    std::condition_variable reader_wake_;
    std::vector<std::unique_ptr<slot>> slots_;
    std::uint64_t next_claim_ = 0;
    limbs next_u_;
    std::uint64_t next_stitch_ = 0;
    partial_byte carried_;
    bool stitching_ = false;
    std::uint64_t next_take_ = 0;
    bool holding_ = false;  // the reader holds segment next_take_ - 1
    bool reader_waiting_ = false;
    unsigned idle_helpers_ = 0;
    bool waking_ = false;  // one has been woken and has not run yet
    bool stopping_ = false;
    std::unique_ptr<segment_scratch> reader_scratch_;
    std::vector<std::thread> threads_;
};

}  // namespace keystream_detail
