/*
 * Measures how fast the keystream is made: byte by byte with keystream_byte, in blocks by
 * keystream_fast on its several paths, with helper threads, and from different start values. The
 * benchmarks share one shape: the state is seeded before the timed loop, each iteration makes
 * range(0) bytes, and the total is reported as iterations times that size. The start value in
 * force is shared state that seeded_with changes and puts back.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "core/keystream.h"
#include "core/keystream_fast.h"

namespace {

// keystream_seed takes no start value and uses the one in force, so value is in force just for the
// seeding. Without the restore, later benchmarks that seed directly, such as reference_bytes,
// would run from the wrong value.
keystream_state seeded_with(const keystream_words& value) {
    const keystream_words previous = start_value_in_force();
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    put_start_value_in_force(previous);
    return state;
}

void reference_bytes(benchmark::State& run) {
    keystream_state state;
    keystream_seed(state);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(run.range(0)));
    for (auto _ : run) {
        for (auto& b : out) b = keystream_byte(state);
        // Makes the buffer count as used, or the compiler could drop the work being timed.
        benchmark::DoNotOptimize(out.data());
    }
    run.SetBytesProcessed(run.iterations() * run.range(0));
}

// Xor is fixed at compile time, so the timed loop carries no branch for it.
template <bool Xor>
void fast_bytes(benchmark::State& run, keystream_path path, const keystream_words& value) {
    if (!keystream_path_available(path)) {
        run.SkipWithError("this CPU lacks the path");
        return;
    }
    // Built outside the loop: seeding is not timed, and each iteration continues the keystream
    // where the last one stopped.
    keystream_fast fast(seeded_with(value), path);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(run.range(0)));
    for (auto _ : run) {
        if constexpr (Xor)
            fast.xor_into(out.data(), out.size());
        else
            fast.fill(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    run.SetBytesProcessed(run.iterations() * run.range(0));
}

// The keystream as a transfer takes it: made ahead by the threads this machine gives it.
// Timed by the clock, since the threads' work is not the caller's.
void fast_ahead(benchmark::State& run, keystream_path path) {
    if (!keystream_path_available(path)) {
        run.SkipWithError("this CPU lacks the path");
        return;
    }
    // A second argument of -1 asks the machine for its number; 0 or more is taken as it stands.
    const unsigned helpers =
        run.range(1) >= 0 ? static_cast<unsigned>(run.range(1)) : keystream_helpers_here();
    keystream_fast fast(seeded_with(default_start_value()), path,
                        keystream_helping{.threads = helpers, .after_bytes = 0});
    std::vector<std::uint8_t> out(static_cast<std::size_t>(run.range(0)));
    for (auto _ : run) {
        fast.xor_into(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    run.SetBytesProcessed(run.iterations() * run.range(0));
    // Shows the count the object reports, not the one asked for.
    run.counters["helpers"] = fast.helpers();
}

void fast_fill(benchmark::State& run, keystream_path path) {
    fast_bytes<false>(run, path, default_start_value());
}
void fast_xor_into(benchmark::State& run, keystream_path path) {
    fast_bytes<true>(run, path, default_start_value());
}

// Position p is bit p % 32 of word p / 32: 200 sets bit 8 of word 6, and 254 sets bit 30 of word
// 7. Positions must stay below 256, the eight words' reach.
keystream_words with_ones(std::initializer_list<int> positions) {
    keystream_words value{};
    for (int p : positions) value[p / 32] |= 1u << (p % 32);
    return value;
}

// The standard fixes the output of mt19937_64, so a seed names the same start value on every
// machine.
keystream_words random_value(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    keystream_words value;
    for (auto& w : value) w = static_cast<std::uint32_t>(rng());
    // Clears position 255, leaving 0 to 254 in use, as every_position_but does.
    value[7] &= 0x7FFFFFFFu;
    return value;
}

// The inverse of with_ones: all of 0 to 254 set, then the listed ones cleared. For 100 that is bit
// 4 of word 3; an empty list leaves all 255 set.
keystream_words every_position_but(std::initializer_list<int> positions) {
    keystream_words value;
    value.fill(0xFFFFFFFFu);
    value[7] = 0x7FFFFFFFu;
    for (int p : positions) value[p / 32] &= ~(1u << (p % 32));
    return value;
}

// Start values the parser accepts, on the path the program takes: each should run at no less
// than 0.7 of the default's speed. The sparse ones are where the decimation finds fewest data
// bits per raw word; the short cycles are made once and copied. Each iteration also runs the
// default alongside, so that vs_default compares the two under the same load.
void start_value(benchmark::State& run, keystream_words value) {
    if (start_value_degenerates(value)) {
        run.SkipWithError("the parser refuses this value");
        return;
    }
    keystream_fast fast(seeded_with(value));
    keystream_fast builtin(seeded_with(default_start_value()));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(run.range(0)));
    std::chrono::duration<double> own{0}, of_default{0};
    for (auto _ : run) {
        const auto start = std::chrono::steady_clock::now();
        fast.fill(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        const auto middle = std::chrono::steady_clock::now();
        builtin.fill(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        const auto end = std::chrono::steady_clock::now();
        own += middle - start;
        of_default += end - middle;
        // Only the value's own share counts as the iteration's time, so the reported speed leaves
        // out the default's run.
        run.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    run.SetBytesProcessed(run.iterations() * run.range(0));
    // Above 1 the value is faster than the default: 2.0 s for the default against 2.5 s of its own
    // gives 0.8.
    run.counters["vs_default"] = of_default.count() / own.count();
}

// UseManualTime is what makes the benchmark count the time start_value sets itself; without it the
// default's fill would be timed too.
#define START_VALUE(name, value) \
    BENCHMARK_CAPTURE(start_value, name, value)->Arg(1 << 20)->UseManualTime()

// One chunk of the transfer and a large buffer.
BENCHMARK(reference_bytes)->Arg(4096);
BENCHMARK_CAPTURE(fast_fill, portable, keystream_path::portable)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_fill, x86_scalar, keystream_path::x86_scalar)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_fill, avx2, keystream_path::avx2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_fill, bmi2, keystream_path::bmi2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, portable, keystream_path::portable)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, x86_scalar, keystream_path::x86_scalar)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, avx2, keystream_path::avx2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, bmi2, keystream_path::bmi2)->Arg(4096)->Arg(1 << 20);

// Arguments: bytes per call, helpers (-1: as many as this machine gives).
#define AHEAD(path)                                           \
    BENCHMARK_CAPTURE(fast_ahead, path, keystream_path::path) \
        ->Args({4096, -1})                                    \
        ->Args({1 << 20, -1})                                 \
        ->Args({4096, 1})                                     \
        ->UseRealTime()
// The word serves as both the benchmark's name and the enumerator, so it must be a member of
// keystream_path.
AHEAD(portable);
AHEAD(x86_scalar);
AHEAD(avx2);
AHEAD(bmi2);

START_VALUE(default, default_start_value());
START_VALUE(random_1, random_value(1));
START_VALUE(random_2, random_value(2));
START_VALUE(random_3, random_value(3));
START_VALUE(sparse_0_1, with_ones({0, 1}));
START_VALUE(sparse_0_2, with_ones({0, 2}));
START_VALUE(sparse_0_31, with_ones({0, 31}));
START_VALUE(sparse_0_200, with_ones({0, 200}));
START_VALUE(sparse_100_101_102, with_ones({100, 101, 102}));
START_VALUE(sparse_5_77_200_254, with_ones({5, 77, 200, 254}));
START_VALUE(short_cycle_8, with_ones({251, 254}));
START_VALUE(short_cycle_510, with_ones({0, 254}));
START_VALUE(short_cycle_57460, with_ones({1, 86}));
START_VALUE(dense_every_position, every_position_but({}));
START_VALUE(dense_but_0, every_position_but({0}));
START_VALUE(dense_but_3_100, every_position_but({3, 100}));
START_VALUE(dense_but_254, every_position_but({254}));

}  // namespace

BENCHMARK_MAIN();
