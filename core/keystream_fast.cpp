#include "core/keystream_fast.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/keystream/ahead.h"
#include "core/keystream/decimation.h"
#include "core/keystream/generators.h"
#include "core/keystream/preparation.h"
#include "core/keystream/raw_cycle.h"
#include "core/keystream/scalar_step.h"
#include "core/keystream/segments.h"
#include "core/keystream/x86.h"
#include "platform/quiet_thread.h"

using namespace keystream_detail;

namespace {

// What a state's bytes become past its first raw bits.
enum class tail { blocks, degenerate, periodic };

}  // namespace

struct keystream_fast::engine {
    keystream_path path;
    tail kind = tail::blocks;
    generator words;
    lane_generator lanes;
    decimator decimation;
    // Keystream bytes made and not handed out yet: [ready_begin, ready_end) from ready_bytes,
    // which is ready or a segment made ahead.
    alignas(64) std::array<std::uint64_t, ready_capacity> ready{};
    const std::uint8_t* ready_bytes = reinterpret_cast<const std::uint8_t*>(ready.data());
    std::size_t ready_begin = 0;
    std::size_t ready_end = 0;
    // Raw words, each block followed by its data-bit positions; on the vector paths two
    // blocks, the one made last and the one being made.
    alignas(64) std::array<std::uint64_t, 4 * block_words> blocks{};
    std::size_t made_block = 0;
    // A short raw cycle's bytes once they repeat, and where the next refill starts in them.
    std::vector<std::uint8_t> period;
    std::size_t period_at = 0;
    // Segments made ahead on threads of their own, once the helpers have started.
    keystream_helping helping;
    bool can_help = false;     // a keystream made by blocks, neither all zeros nor all ones
    bool helpers_due = false;  // they are to start after helping.after_bytes
    std::uint64_t handed_out = 0;
    limbs words_u{};  // on the word paths, the block start as -u/q (for the helpers)
    std::unique_ptr<segments_ahead> ahead;

    engine(const keystream_state& state, keystream_path chosen, keystream_helping help);
    void switch_to_segments();
    void start_segments(const limbs& u);
    void push_raw_bit(unsigned bit);
    void push_data_bit(unsigned bit);
    void start_period(const std::vector<std::uint8_t>& cycle);
    void refill();
    void refill_degenerate();
    void refill_period();
    template <bool Xor>
    void emit(std::uint8_t* out, std::size_t n);
};

bool keystream_path_available(keystream_path path) {
    switch (path) {
        case keystream_path::portable:
            return true;
        case keystream_path::x86_scalar:
            return x86::scalar_available();
        // Both pass the same test; whether PEXT is fast matters only when the default path is
        // chosen.
        case keystream_path::avx2:
        case keystream_path::bmi2:
            return x86::lanes_available();
    }
    return false;
}

keystream_path fastest_keystream_path() {
    static const keystream_path best =
        x86::lanes_available() ? (x86::pext_is_fast() ? keystream_path::bmi2 : keystream_path::avx2)
        : x86::scalar_available() ? keystream_path::x86_scalar
                                  : keystream_path::portable;
    return best;
}

bool keystream_degenerates(const keystream_state& state) {
    return prepare(state).degenerate;
}

bool keystream_becomes_constant(const keystream_state& state) {
    const prepared_state prepared = prepare(state);
    if (prepared.degenerate) return false;
    const std::vector<std::uint8_t> cycle =
        short_raw_cycle(prepared.lanes.u, prepared.lanes.q, short_cycle_limit);
    // The settled bits do not depend on where the decimation starts.
    return !cycle.empty() && bytes_repeat_one_value(settled_data_bits(cycle, true));
}

std::size_t keystream_short_period(const keystream_state& state) {
    const prepared_state prepared = prepare(state);
    if (prepared.degenerate) return 0;
    const std::vector<std::uint8_t> cycle =
        short_raw_cycle(prepared.lanes.u, prepared.lanes.q, short_cycle_limit);
    return cycle.empty() ? 0 : byte_period(settled_data_bits(cycle, true));
}

unsigned keystream_helpers_here() {
    // One processor stays with the reader; more than four add little.
    const unsigned spare = usable_processors() - 1;
    return spare < 4 ? spare : 4;
}

keystream_fast::engine::engine(const keystream_state& state, keystream_path chosen,
                               keystream_helping help)
    : path(keystream_path_available(chosen) ? chosen : keystream_path::portable), helping(help) {
    const prepared_state prepared = prepare(state);
    words = prepared.words;
    lanes = prepared.lanes;
    for (unsigned bit : prepared.leading_bits) push_raw_bit(bit);
    for (std::uint64_t w : prepared.leading_words)
        for (unsigned i = 0; i < 64; ++i) push_raw_bit(static_cast<unsigned>((w >> i) & 1u));
    if (prepared.degenerate) {
        kind = tail::degenerate;
    } else if (const auto cycle = short_raw_cycle(lanes.u, lanes.q, short_cycle_limit);
               !cycle.empty()) {
        // A short cycle leaves few data bits per raw word: made once, then copied.
        kind = tail::periodic;
        start_period(cycle);
        return;
    }
    // A stream that is all zeros or all ones from here is made as well by the blocks.
    can_help = kind == tail::blocks && !lanes.fixed;
    helpers_due = can_help && helping.threads > 0;
    words_u = lanes.u;
    if (helpers_due && helping.after_bytes == 0) {
        start_segments(lanes.u);
        return;
    }
    to_bytes(ready.data(), ready_end / 8);
    if (kind == tail::blocks && (path == keystream_path::avx2 || path == keystream_path::bmi2))
        x86::start_lanes(lanes, blocks.data());
}

// At a refill: the vector paths have one block made and not decimated yet; it goes before the
// segments, which start where the blocks would have gone on.
void keystream_fast::engine::switch_to_segments() {
    std::size_t whole = 0;
    limbs u = words_u;
    if (path == keystream_path::avx2 || path == keystream_path::bmi2) {
        whole = x86::last_lane_block(path == keystream_path::bmi2, decimation, blocks.data(),
                                     made_block, ready.data());
        u = lanes.u;
    }
    ready_end = whole * 8;
    start_segments(u);
}

// The whole bytes made so far come first; the bits short of a byte go before the first
// segment's.
void keystream_fast::engine::start_segments(const limbs& u) {
    helpers_due = false;
    const std::size_t whole_words = ready_end / 8;
    ready[whole_words] = decimation.acc;
    to_bytes(ready.data(), whole_words + 1);
    partial_byte before;
    before.bits = decimation.acc_bits % 8;
    ready_end += decimation.acc_bits / 8;
    if (before.bits != 0)
        before.value = static_cast<std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(ready.data())[ready_end] >> (8 - before.bits));
    decimation.acc = 0;
    decimation.acc_bits = 0;
    ahead = std::make_unique<segments_ahead>(
        plan_segments(path, lanes, words.a, decimation.next_is_data), u, before, helping.threads);
}

// A 1 announces that the next bit is data and a 0 is dropped: raw 0 1 1 1 0 gives the data bits 1
// and 0. The flag has to outlive the call, as a pair may straddle two words.
void keystream_fast::engine::push_raw_bit(unsigned bit) {
    if (decimation.next_is_data) {
        push_data_bit(bit);
        decimation.next_is_data = 0;
    } else if (bit) {
        decimation.next_is_data = 1;
    }
}

// Bits gather from the low end, so 1, 0, 1 makes acc 5, and a full word moves to ready. ready_end
// must be a multiple of 8 here, since it picks the word.
void keystream_fast::engine::push_data_bit(unsigned bit) {
    decimator& d = decimation;
    d.acc |= std::uint64_t{bit} << d.acc_bits;
    if (++d.acc_bits == 64) {
        ready[ready_end / 8] = d.acc;
        ready_end += 8;
        d.acc = 0;
        d.acc_bits = 0;
    }
}

void keystream_fast::engine::start_period(const std::vector<std::uint8_t>& cycle) {
    // One repeat settles the decimation; from then on each repeat gives the same data bits.
    for (std::uint8_t bit : cycle) push_raw_bit(bit);
    const std::vector<std::uint8_t> data = settled_data_bits(cycle, decimation.next_is_data != 0);
    std::size_t at = 0;
    // With 13 bits held, three more make 16 and at moves on by 3, modulo the pattern length.
    // Reaching 64 stores the word and leaves 0 bits, which also ends the loop.
    while (decimation.acc_bits % 8 != 0) {
        push_data_bit(data[at]);
        at = (at + 1) % data.size();
    }
    // Whole bytes from here: the bytes repeat every lcm(bits, 8) bits.
    ready[ready_end / 8] = decimation.acc;
    // ready_end may now fall inside a word, so push_data_bit must not run after this; the
    // conversion below rounds up to take in that last word.
    ready_end += decimation.acc_bits / 8;
    decimation.acc = 0;
    decimation.acc_bits = 0;
    to_bytes(ready.data(), (ready_end + 7) / 8);

    // A pattern of 12 data bits shares the factor 4 with 8, so it takes 12 / 4 = 3 bytes, which is
    // two passes over the bits.
    period.assign(data.size() / std::gcd(data.size(), std::size_t{8}), 0);
    for (std::size_t i = 0; i < 8 * period.size(); ++i) {
        // The first bit ends up highest, which is the final byte form, so refill_period copies
        // without to_bytes.
        period[i / 8] = static_cast<std::uint8_t>((period[i / 8] << 1) | data[at]);
        at = (at + 1) % data.size();
    }
    // Repeated to some kilobytes, so that a refill copies in long pieces.
    const std::size_t one = period.size();
    while (period.size() < 4096) period.insert(period.end(), period.begin(), period.begin() + one);
}

void keystream_fast::engine::refill() {
    ready_begin = 0;
    if (ahead) {
        const segments_ahead::bytes made = ahead->next();
        ready_bytes = made.data;
        ready_end = made.size;
        return;
    }
    ready_bytes = reinterpret_cast<const std::uint8_t*>(ready.data());
    if (kind == tail::degenerate) return refill_degenerate();
    if (kind == tail::periodic) return refill_period();
    if (helpers_due && handed_out >= helping.after_bytes) return switch_to_segments();
    std::size_t whole = 0;
    switch (path) {
        case keystream_path::portable:
            whole = make_block_plain(words, decimation, blocks.data(), blocks.data() + block_words,
                                     ready.data());
            break;
        case keystream_path::x86_scalar:
            whole = x86::make_block_scalar(words, decimation, blocks.data(),
                                           blocks.data() + block_words, ready.data());
            break;
        case keystream_path::avx2:
        case keystream_path::bmi2:
            whole = x86::next_lane_block(path == keystream_path::bmi2, lanes, decimation,
                                         blocks.data(), made_block, ready.data());
            break;
    }
    if (path == keystream_path::avx2 || path == keystream_path::bmi2) {
        x86::to_bytes(ready.data(), whole);
    } else {
        to_bytes(ready.data(), whole);
        // lane_jumps[3] moves on by a block.
        if (can_help)
            words_u = montgomery_multiply(words_u, lanes.lane_jumps[3], lanes.q, lanes.q_neg_inv);
    }
    ready_end = whole * 8;
}

void keystream_fast::engine::refill_degenerate() {
    // Only zero raw bits remain: the whole bytes still held come out, then zeros where
    // keystream_byte would never return.
    ready.fill(0);
    const unsigned whole_bits = decimation.acc_bits / 8 * 8;
    // With 13 bits held, the low 8 are kept and 5 dropped, as their byte would never fill. The
    // test avoids a shift by 64, which is undefined.
    if (whole_bits != 0) ready[0] = decimation.acc & (~std::uint64_t{0} >> (64 - whole_bits));
    // Cleared so that the held bytes come out once and later refills are all zeros.
    decimation.acc = 0;
    decimation.acc_bits = 0;
    to_bytes(ready.data(), 1);
    ready_end = ready.size() * 8;
}

void keystream_fast::engine::refill_period() {
    auto* to = reinterpret_cast<std::uint8_t*>(ready.data());
    const std::size_t room = ready.size() * 8;
    std::size_t made = 0;
    while (made < room) {
        // Stops at the end of period, then wraps: at 4000 of 4096, at most 96 bytes are copied
        // before period_at returns to 0.
        const std::size_t take = std::min(room - made, period.size() - period_at);
        std::memcpy(to + made, period.data() + period_at, take);
        made += take;
        period_at = (period_at + take) % period.size();
    }
    ready_end = made;
}

template <bool Xor>
void keystream_fast::engine::emit(std::uint8_t* out, std::size_t n) {
    const bool vector = path == keystream_path::avx2 || path == keystream_path::bmi2;
    while (n > 0) {
        if (ready_begin == ready_end) refill();
        const std::size_t take = std::min(n, ready_end - ready_begin);
        const std::uint8_t* from = ready_bytes + ready_begin;
        if constexpr (Xor) {
            if (vector)
                x86::xor_bytes(out, from, take);
            else
                xor_bytes(out, from, take);
        } else {
            std::memcpy(out, from, take);
        }
        ready_begin += take;
        handed_out += take;
        out += take;
        n -= take;
    }
}

keystream_fast::keystream_fast(const keystream_state& state)
    : keystream_fast(state, fastest_keystream_path()) {}

keystream_fast::keystream_fast(const keystream_state& state, keystream_path path)
    : keystream_fast(state, path, keystream_helping{}) {}

keystream_fast::keystream_fast(const keystream_state& state, keystream_path path,
                               keystream_helping helping)
    : engine_(std::make_unique<engine>(state, path, helping)) {}

// Defaulted here because unique_ptr can destroy engine only where it is complete. A moved-from
// object has no engine left and can only be assigned to or destroyed.
keystream_fast::keystream_fast(keystream_fast&&) noexcept = default;
keystream_fast& keystream_fast::operator=(keystream_fast&&) noexcept = default;
keystream_fast::~keystream_fast() = default;

void keystream_fast::fill(std::uint8_t* out, std::size_t n) {
    engine_->emit<false>(out, n);
}

void keystream_fast::xor_into(std::uint8_t* data, std::size_t n) {
    engine_->emit<true>(data, n);
}

keystream_path keystream_fast::path() const {
    return engine_->path;
}

void keystream_fast::add_helpers(unsigned threads) {
    engine& e = *engine_;
    if (e.ahead || e.helping.threads > 0 || threads == 0) return;
    e.helping.threads = threads;
    e.helpers_due = e.can_help;
}

unsigned keystream_fast::helpers() const {
    return engine_->ahead ? engine_->ahead->helpers() : 0;
}
