/*
 * Prepares and checks the data that the benchmarks move, and turns sizes, machine facts and
 * timings into values they can print. A run typically parses its sizes, makes a source inside a
 * scratch_folder, compares the result with same_content() and reduces the clock_ns() differences
 * with median(). The functions share no state; the folder's lifetime is tied to its object.
 */
#include "bench/bench_files.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

// stoull stops at the first character that is not part of the number and leaves its position in
// used: "64K" gives 64 and the unit "K", so 64 << 10 = 65536. Units are upper case only.
std::uint64_t parse_size(const std::string& text) {
    std::size_t used = 0;
    const std::uint64_t number = std::stoull(text, &used);
    const std::string unit = text.substr(used);
    if (unit.empty()) return number;
    if (unit == "K") return number << 10;
    if (unit == "M") return number << 20;
    if (unit == "G") return number << 30;
    throw std::invalid_argument("size " + text + ": the unit is K, M or G");
}

std::vector<std::uint64_t> parse_sizes(const std::string& comma_separated) {
    std::vector<std::uint64_t> sizes;
    std::size_t start = 0;
    while (start <= comma_separated.size()) {
        // Clamping a missing comma to the length makes the last item end there; start then becomes
        // size + 1 and ends the loop. Empty items are skipped, so "1M,,4K" gives two sizes.
        const auto end = std::min(comma_separated.find(',', start), comma_separated.size());
        if (end > start) sizes.push_back(parse_size(comma_separated.substr(start, end - start)));
        start = end + 1;
    }
    return sizes;
}

// Picks the largest unit that divides the size exactly, so nothing is rounded: 1572864 prints as
// "1536 KiB", and 1536 as "1536 B".
std::string size_text(std::uint64_t bytes) {
    if (bytes >= (1ULL << 30) && bytes % (1ULL << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (1ULL << 20) && bytes % (1ULL << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1ULL << 10) && bytes % (1ULL << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " B";
}

void make_source(const std::filesystem::path& path, std::uint64_t size, bool sparse) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + path.string());
    }
    if (sparse) {
        std::filesystem::resize_file(path, size);
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Seeding with the size gives the same content for the same size in each run.
    std::mt19937_64 random(size);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::uint64_t left = size; left > 0;) {
        for (auto& word : block) word = random();
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, 1 << 20));
        out.write(reinterpret_cast<const char*>(block.data()), n);
        left -= static_cast<std::uint64_t>(n);
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

bool same_content(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (std::filesystem::file_size(a) != std::filesystem::file_size(b)) return false;
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    std::vector<char> block_a(1 << 20);
    std::vector<char> block_b(1 << 20);
    for (;;) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        // Near the end both reads come up short, and only gcount tells how much of each block is
        // fresh. Two files of 1.5 MiB compare 1 MiB, then 0.5 MiB, then stop at 0 bytes.
        if (in_a.gcount() != in_b.gcount()) return false;
        if (!std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin()))
            return false;
        if (in_a.gcount() == 0) return true;
    }
}

scratch_folder::scratch_folder(const std::filesystem::path& parent) {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = parent / ("halvik-bench-" + std::to_string(seed()));
        // create_directory returns false for a folder that already exists, so a taken name leads
        // to another attempt and never to sharing, and later deleting, someone else's folder.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a folder in " + parent.string());
}

scratch_folder::~scratch_folder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

bool on_tmpfs(const std::filesystem::path& path) {
    struct statfs facts {};
    return ::statfs(path.c_str(), &facts) == 0 && facts.f_type == TMPFS_MAGIC;
}

std::string cpu_model() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown CPU";
}

std::int64_t clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sorts its own copy, so the caller's order of rounds survives. An even count averages the middle
// two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
