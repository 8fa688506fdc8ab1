#include "core/keystream/ahead.h"

#include <system_error>

#include "platform/quiet_thread.h"

namespace keystream_detail {

struct segments_ahead::slot {
    enum class state { empty, claimed, made, stitched };
    state status = state::empty;
    std::uint64_t segment = 0;
    std::size_t data_bits = 0;
    std::size_t whole_bytes = 0;
    alignas(64) std::uint64_t words[segment_out_words];
};

segments_ahead::segments_ahead(const segment_plan& plan, const limbs& u, partial_byte before,
                               unsigned helpers)
    : plan_(plan), next_u_(u), carried_(before) {
    // The reader's segment, one being made by each thread and as many made ahead.
    const std::size_t count = 2 * std::size_t{helpers} + 2;
    for (std::size_t i = 0; i < count; ++i) slots_.push_back(std::make_unique<slot>());
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads_.push_back(start_quiet_thread([this] { help(); }));
        } catch (const std::system_error&) {
            break;  // fewer threads: the reader makes what they do not
        }
    }
}

segments_ahead::~segments_ahead() {
    {
        std::lock_guard held(mutex_);
        stopping_ = true;
    }
    helpers_wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

segments_ahead::slot& segments_ahead::slot_of(std::uint64_t segment) {
    return *slots_[segment % slots_.size()];
}

// The slots hold the reader's segment and those after it, up to the last slot.
bool segments_ahead::can_claim() const noexcept {
    return next_claim_ + 1 < next_take_ + slots_.size();
}

void segments_ahead::make_next(lock& held, segment_scratch& scratch) {
    const std::uint64_t segment = next_claim_++;
    const limbs u = next_u_;
    next_u_ =
        montgomery_multiply(next_u_, plan_.segment_jump, plan_.lanes.q, plan_.lanes.q_neg_inv);
    slot& s = slot_of(segment);
    s.status = slot::state::claimed;
    s.segment = segment;
    held.unlock();
    const std::uint64_t first = segment_starts_with_data(plan_, u, segment);
    const std::size_t bits = make_segment(plan_, u, first, scratch, s.words);
    held.lock();
    s.data_bits = bits;
    s.status = slot::state::made;
    stitch_in_order(held);
}

// One thread at a time stitches, in order: whoever finds the next segment made and nobody
// stitching takes it, and goes on while the ones after it are made too.
void segments_ahead::stitch_in_order(lock& held) {
    while (!stitching_) {
        slot& s = slot_of(next_stitch_);
        if (s.status != slot::state::made || s.segment != next_stitch_) return;
        stitching_ = true;
        partial_byte before = carried_;
        held.unlock();
        const std::size_t whole = stitch_segment(s.words, s.data_bits, before);
        held.lock();
        s.whole_bytes = whole;
        s.status = slot::state::stitched;
        carried_ = before;
        ++next_stitch_;
        stitching_ = false;
        if (reader_waiting_) reader_wake_.notify_one();
    }
}

void segments_ahead::help() {
    auto scratch = std::make_unique<segment_scratch>();
    lock held(mutex_);
    for (;;) {
        if (stopping_) return;
        if (!can_claim()) {
            ++idle_helpers_;
            helpers_wake_.wait(held);
            --idle_helpers_;
            waking_ = false;
            continue;
        }
        make_next(held, *scratch);
    }
}

// A wake-up costs the reader more than a segment's bytes take to copy, so a sleeping thread
// is woken only once half the slots are free: it then makes segments until they are full
// again, and a second one wakes only if the reader frees half the slots while that goes on.
void segments_ahead::wake_a_helper_if_worth_it() {
    if (idle_helpers_ == 0 || waking_) return;
    const std::uint64_t room = next_take_ + slots_.size() - 1 - next_claim_;
    if (room < slots_.size() / 2) return;
    waking_ = true;
    helpers_wake_.notify_one();
}

segments_ahead::bytes segments_ahead::next() {
    lock held(mutex_);
    if (holding_) {
        slot_of(next_take_ - 1).status = slot::state::empty;
        holding_ = false;
    }
    const std::uint64_t wanted = next_take_;
    slot& s = slot_of(wanted);
    while (s.status != slot::state::stitched || s.segment != wanted) {
        // Rather than wait, the reader makes the next segment nobody has claimed: the one it
        // wants, or one after it while a thread finishes that.
        if (can_claim()) {
            if (!reader_scratch_) reader_scratch_ = std::make_unique<segment_scratch>();
            make_next(held, *reader_scratch_);
            continue;
        }
        reader_waiting_ = true;
        reader_wake_.wait(held);
        reader_waiting_ = false;
    }
    holding_ = true;
    ++next_take_;
    wake_a_helper_if_worth_it();
    return {reinterpret_cast<const std::uint8_t*>(s.words), s.whole_bytes};
}

}  // namespace keystream_detail
