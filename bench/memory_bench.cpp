// Peak resident memory of the receiving and the sending process of the program's transfer,
// for a small file and for one of 4 GiB: what a side holds must not grow with the file.
// The source is sparse (it reads as zeros), the target is on tmpfs so that a run takes
// the network's time, not the disk's; neither lies in the processes' own memory.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/transfer_sides.h"

namespace {

struct options {
    std::filesystem::path dir = "/dev/shm";
    std::vector<std::uint64_t> sizes = parse_sizes("1M,4G");
    unsigned chunks_in_flight = 1;
};

options parse_options(int argc, char** argv) {
    options chosen;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--dir")
            chosen.dir = argv[i + 1];
        else if (flag == "--sizes")
            chosen.sizes = parse_sizes(argv[i + 1]);
        else if (flag == "--in-flight")
            chosen.chunks_in_flight = static_cast<unsigned>(std::stoul(argv[i + 1]));
        else
            throw std::invalid_argument(flag);
    }
    if (argc % 2 == 0) throw std::invalid_argument(argv[argc - 1]);
    if (chosen.sizes.empty()) throw std::invalid_argument("--sizes");
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = run_side_role(argc, argv)) return *status;
    options chosen;
    try {
        chosen = parse_options(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "halvik_memory_bench: bad option %s\n"
                     "usage: halvik_memory_bench [--dir DIR] [--sizes LIST] [--in-flight N]\n",
                     error.what());
        return 2;
    }
    try {
        std::printf("CPU: %s, %u logical CPUs\n", cpu_model().c_str(),
                    std::thread::hardware_concurrency());
        std::printf("folder: %s%s, %u chunks in flight\n", chosen.dir.c_str(),
                    on_tmpfs(chosen.dir) ? " (tmpfs)" : "", chosen.chunks_in_flight);
        std::printf("%8s %18s %16s %9s\n", "size", "receiver peak KiB", "sender peak KiB",
                    "seconds");
        scratch_folder folder(chosen.dir);
        const auto source = folder.path() / "source";
        const auto target = folder.path() / "target";
        std::vector<transfer_run> runs;
        for (const std::uint64_t size : chosen.sizes) {
            make_source(source, size, true);
            runs.push_back(run_transfer(side_code::program, source, target, {}, true,
                                        chosen.chunks_in_flight));
            std::filesystem::remove(target);
            std::filesystem::remove(source);
            const transfer_run& run = runs.back();
            std::printf("%8s %18ld %16ld %9.1f\n", size_text(size).c_str(), run.receiver_peak_kib,
                        run.sender_peak_kib, run.seconds);
            std::fflush(stdout);
        }
        const transfer_run& first = runs.front();
        const transfer_run& last = runs.back();
        std::printf("difference %s to %s: receiver %+ld KiB, sender %+ld KiB\n",
                    size_text(chosen.sizes.front()).c_str(), size_text(chosen.sizes.back()).c_str(),
                    last.receiver_peak_kib - first.receiver_peak_kib,
                    last.sender_peak_kib - first.sender_peak_kib);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_memory_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
