/*
 * Adds up bytes until judged_after is reached, then judges once and ignores later chunks. Both
 * callbacks share bytes_ and judged_, so an object gives at most one hint.
 */
#include "cli/speed_hints.h"

#include <utility>

#include "texts/cli_texts.h"

namespace {

double milliseconds_of(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

speed_hints::speed_hints(const transfer_options& options, say_line say, round_trip_probe round_trip)
    : options_(options), say_(std::move(say)), round_trip_(std::move(round_trip)) {}

void speed_hints::chunk_flushed(std::uint64_t bytes, std::chrono::steady_clock::duration flush) {
    if (judged_ || !options_.flush_each_chunk) return;
    bytes_ += bytes;
    ++chunks_;
    flushing_ += flush;
    if (bytes_ < judged_after) return;
    judged_ = true;
    // chunks_ was raised above, so the divisor is at least 1. With 256 chunks of 4096 bytes the
    // MiB is reached; 384 ms of flushing then average 1.5 ms, over the limit.
    const auto average = flushing_ / static_cast<long>(chunks_);
    if (average > slow_flush) say_(cli_texts::flushes_hold_the_reception(milliseconds_of(average)));
}

void speed_hints::chunk_acknowledged(std::uint64_t bytes) {
    if (judged_ || options_.chunks_in_flight > 1) return;
    bytes_ += bytes;
    if (bytes_ < judged_after) return;
    judged_ = true;
    const auto round_trip = round_trip_();
    if (round_trip && *round_trip >= long_round_trip)
        say_(cli_texts::round_trip_holds_the_sending(milliseconds_of(*round_trip)));
}
