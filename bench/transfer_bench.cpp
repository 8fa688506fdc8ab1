// The program's transfer against a plain lock-step exchange that does the same socket and file
// work without the keystream, sender and receiver in two processes over loopback, the target
// on tmpfs and on disk. Prints both throughputs and their ratio.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/transfer_sides.h"

namespace {

// Defaults for a run with no flags. disk_dir starts empty because its default depends on where the
// program lies, which parse_options finds out.
struct options {
    std::filesystem::path tmpfs_dir = "/dev/shm";
    std::filesystem::path disk_dir;
    std::vector<std::uint64_t> sizes = parse_sizes("1M,16M,256M,1G");
    std::vector<std::uint64_t> disk_sizes = parse_sizes("1M,16M,64M");
    int runs = 0;  // 0: by size
    side_cpus cpus;
};

void usage() {
    std::fprintf(stderr,
                 "usage: halvik_transfer_bench [--tmpfs DIR] [--disk DIR] [--sizes LIST]\n"
                 "                             [--disk-sizes LIST] [--runs N] [--cpus R,S]\n"
                 "  LIST is comma-separated sizes such as 1M,16M,1G; an empty LIST skips\n"
                 "  that target. --disk defaults to the folder of this program. --cpus keeps\n"
                 "  the receiver on CPU R and the sender on CPU S.\n");
}

// Takes flags in pairs, so the loop steps twice per turn. A flag with no value after it, or an
// unknown one, throws with the flag as the message, which main prints as the bad option. A
// repeated flag overwrites the earlier value.
options parse_options(int argc, char** argv) {
    options chosen;
    chosen.disk_dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument(flag);
        const std::string value = argv[++i];
        if (flag == "--tmpfs")
            chosen.tmpfs_dir = value;
        else if (flag == "--disk")
            chosen.disk_dir = value;
        else if (flag == "--sizes")
            chosen.sizes = parse_sizes(value);
        else if (flag == "--disk-sizes")
            chosen.disk_sizes = parse_sizes(value);
        else if (flag == "--runs")
            chosen.runs = std::stoi(value);
        else if (flag == "--cpus")
            chosen.cpus = parse_cpus(value);
        else
            throw std::invalid_argument(flag);
    }
    return chosen;
}

// Small transfers vary more from run to run; big ones take long enough as they are.
int runs_for(std::uint64_t size, int chosen) {
    // A count from --runs beats the size rule; zero or less falls through to it. The limits are
    // inclusive: exactly 16 MiB gets 9 runs, one byte more gets 3, and anything above 256 MiB gets
    // 1.
    if (chosen > 0) return chosen;
    if (size <= (16ULL << 20)) return 9;
    if (size <= (256ULL << 20)) return 3;
    return 1;
}

// Prints one row per size. For each size it makes one source, sends it runs times with each code,
// and takes the rates from the median times. A transfer that throws ends the whole benchmark,
// since nothing here catches it; an empty list prints no row.
void measure(const char* label, const std::filesystem::path& target_dir,
             const std::vector<std::uint64_t>& sizes, const std::filesystem::path& source_dir,
             const options& chosen) {
    scratch_folder targets(target_dir);
    for (const std::uint64_t size : sizes) {
        const auto source = source_dir / "source";
        const auto target = targets.path() / "target";
        make_source(source, size, false);
        std::vector<double> program_seconds;
        std::vector<double> plain_seconds;
        const int runs = runs_for(size, chosen.runs);
        // Alternating, so that a slow spell of the machine or the disk hits both alike.
        for (int run = 0; run < runs; ++run) {
            // Run number run of both codes lands at the same index in the two vectors, which the
            // pairwise ratios below rely on. Only the seconds are kept.
            program_seconds.push_back(
                run_transfer(side_code::program, source, target, chosen.cpus).seconds);
            // Removing the target makes the next transfer create its file anew, and frees the
            // space: on tmpfs a 1 GiB size already needs 2 GiB for source and target together.
            std::filesystem::remove(target);
            plain_seconds.push_back(
                run_transfer(side_code::plain, source, target, chosen.cpus).seconds);
            std::filesystem::remove(target);
        }
        // Megabytes here are decimal: 16 MiB is 16.78 MB, so a median of 0.1 s gives 167.8 MB/s.
        const double megabytes = static_cast<double>(size) / 1e6;
        const double program_rate = megabytes / median(program_seconds);
        const double plain_rate = megabytes / median(plain_seconds);
        // Each run's pair, taken one after the other, gives a ratio of its own.
        std::vector<double> ratios;
        // Time over time is turned round against rate over rate, so that both ratios read alike:
        // plain 0.8 s and program 1.0 s give 0.80, and a value above 1 means the program was
        // faster.
        for (int run = 0; run < runs; ++run)
            ratios.push_back(plain_seconds[run] / program_seconds[run]);
        // The widths match the heading printed in main; the lowest and highest ratio with their
        // dash fill its 11-character column.
        std::printf("%-6s %8s %13.1f %14.1f %7.3f %5.2f-%5.2f %5d\n", label,
                    size_text(size).c_str(), program_rate, plain_rate, program_rate / plain_rate,
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), runs);
        std::fflush(stdout);
        std::filesystem::remove(source);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // This comes before the options, because a side's command line would fail in parse_options as
    // an unknown flag.
    if (const auto status = run_side_role(argc, argv)) return *status;
    options chosen;
    try {
        chosen = parse_options(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_transfer_bench: bad option %s\n", error.what());
        usage();
        return 2;
    }
    try {
        if (!on_tmpfs(chosen.tmpfs_dir))
            std::fprintf(stderr, "warning: %s is not on tmpfs\n", chosen.tmpfs_dir.c_str());
        // Neither warning stops the run. This one is left out when no disk sizes are asked for, as
        // the folder's kind then has no effect on the results.
        if (!chosen.disk_sizes.empty() && on_tmpfs(chosen.disk_dir))
            std::fprintf(stderr, "warning: %s is on tmpfs, not on a disk\n",
                         chosen.disk_dir.c_str());
        std::printf("CPU: %s, %u logical CPUs\n", cpu_model().c_str(),
                    std::thread::hardware_concurrency());
        std::printf("tmpfs: %s   disk: %s\n", chosen.tmpfs_dir.c_str(), chosen.disk_dir.c_str());
        if (chosen.cpus.receiver >= 0)
            std::printf("receiver on CPU %d, sender on CPU %d\n", chosen.cpus.receiver,
                        chosen.cpus.sender);
        std::printf("medians over the runs; ratio = program / baseline\n");
        std::printf("%-6s %8s %13s %14s %7s %11s %5s\n", "target", "size", "program MB/s",
                    "baseline MB/s", "ratio", "run ratios", "runs");
        // The sources lie in the tmpfs folder for both targets, so the disk rows measure writing
        // to the disk and not reading from it as well.
        scratch_folder sources(chosen.tmpfs_dir);
        measure("tmpfs", chosen.tmpfs_dir, chosen.sizes, sources.path(), chosen);
        measure("disk", chosen.disk_dir, chosen.disk_sizes, sources.path(), chosen);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_transfer_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
