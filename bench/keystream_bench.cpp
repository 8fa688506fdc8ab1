#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/keystream.h"
#include "core/keystream_fast.h"

namespace {

void reference_bytes(benchmark::State& run) {
    keystream_state state;
    keystream_seed(state);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(run.range(0)));
    for (auto _ : run) {
        for (auto& b : out) b = keystream_byte(state);
        benchmark::DoNotOptimize(out.data());
    }
    run.SetBytesProcessed(run.iterations() * run.range(0));
}

template <bool Xor>
void fast_bytes(benchmark::State& run, keystream_path path) {
    if (!keystream_path_available(path)) {
        run.SkipWithError("this CPU lacks the path");
        return;
    }
    keystream_state state;
    keystream_seed(state);
    keystream_fast fast(state, path);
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

void fast_fill(benchmark::State& run, keystream_path path) {
    fast_bytes<false>(run, path);
}
void fast_xor_into(benchmark::State& run, keystream_path path) {
    fast_bytes<true>(run, path);
}

// One chunk of the transfer and a large buffer.
BENCHMARK(reference_bytes)->Arg(4096);
BENCHMARK_CAPTURE(fast_fill, portable, keystream_path::portable)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_fill, avx2, keystream_path::avx2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_fill, bmi2, keystream_path::bmi2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, portable, keystream_path::portable)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, avx2, keystream_path::avx2)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(fast_xor_into, bmi2, keystream_path::bmi2)->Arg(4096)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
