// End to end: two real halvik-cli processes (settings, sockets, numbers and their lookups,
// the receiver's new file and its rename) against bare baselines in two processes over
// loopback: the plain lock-step with and without an fdatasync per chunk, and a plain stream
// without acks. Every contender is timed the same way, from starting the sender (the receiver
// already waits) to both processes gone, and all of them take turns within each round, on
// tmpfs and on disk, so that each ratio comes from runs side by side.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_files.h"
#include "bench/bench_net.h"
#include "bench/cli_process.h"
#include "bench/transfer_sides.h"
#include "platform/socket.h"
#include "platform/socket_init.h"

namespace {

struct contender {
    std::string name;
    bool cli;
    bool before = false;                     // the --cli-before program
    std::vector<std::string> receive_flags;  // cli: extra options; else the side code
    std::vector<std::string> send_flags;
};

const std::vector<contender> all_contenders{
    {"cli", true, false, {}, {}},
    {"cli-flush-at-end", true, false, {"--flush-at-end"}, {}},
    {"cli-in-flight-64", true, false, {}, {"--in-flight", "64"}},
    {"cli-both", true, false, {"--flush-at-end"}, {"--in-flight", "64"}},
    {"cli-both-1024", true, false, {"--flush-at-end"}, {"--in-flight", "1024"}},
    {"plain", false, false, {"plain"}, {}},
    {"plain-no-flush", false, false, {"plain-no-flush"}, {}},
    {"stream", false, false, {"stream"}, {}},
};
// These must match names in all_contenders, because print_size() looks them up in the measured
// series. Their order is also that of the "vs" columns in the table's heading.
const std::vector<std::string> baselines{"plain", "plain-no-flush", "stream"};

struct options {
    std::filesystem::path cli;
    std::filesystem::path cli_before;  // empty: no such contenders
    // --other-cli: another build of halvik-cli, as the receiver of one more contender
    // ("other-cli", the defaults), to set two builds side by side.
    std::filesystem::path other_cli;
    std::filesystem::path tmpfs_dir = "/dev/shm";
    std::filesystem::path disk_dir = "/var/tmp";
    std::vector<std::uint64_t> sizes = parse_sizes("1M,64M,1G");
    std::vector<std::string> targets{"tmpfs", "disk"};
    std::vector<std::string> contenders;
    int runs = 5;
};

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: halvik_cli_bench [--cli PATH] [--cli-before PATH] [--tmpfs DIR] [--disk DIR]\n"
        "                        [--sizes LIST] [--targets tmpfs,disk] [--only NAME,...]\n"
        "                        [--runs N]\n"
        "  Carries each size with each contender, N rounds, the contenders taking turns in\n"
        "  each round, on tmpfs and on disk. Prints the median speed of each contender and\n"
        "  its ratio to each baseline: the median of the per-round ratios and their range.\n"
        "  --cli defaults to ../cli/halvik-cli beside this program; --disk to /var/tmp.\n"
        "  [--other-cli PATH] adds the contender other-cli: that build as the receiver.\n"
        "  Contenders: cli (the defaults), cli-flush-at-end, cli-in-flight-64, cli-both\n"
        "  (both modes), cli-both-1024 (both, 1024 in flight), plain (lock-step, fdatasync\n"
        "  per chunk), plain-no-flush, stream (no acks, one fdatasync at the end).\n"
        "  --cli-before adds each cli contender run with that program too, as NAME@before,\n"
        "  and the ratio of each to its twin, round by round.\n");
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(',', start), list.size());
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

options parse_options(int argc, char** argv) {
    options chosen;
    chosen.cli = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "cli" /
                 "halvik-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            usage(stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) throw std::invalid_argument(flag);
        const std::string value = argv[++i];
        if (flag == "--cli")
            chosen.cli = value;
        else if (flag == "--cli-before")
            chosen.cli_before = value;
        else if (flag == "--other-cli")
            chosen.other_cli = value;
        else if (flag == "--tmpfs")
            chosen.tmpfs_dir = value;
        else if (flag == "--disk")
            chosen.disk_dir = value;
        else if (flag == "--sizes")
            chosen.sizes = parse_sizes(value);
        else if (flag == "--targets")
            chosen.targets = split(value);
        else if (flag == "--only")
            chosen.contenders = split(value);
        else if (flag == "--runs")
            chosen.runs = std::stoi(value);
        else
            throw std::invalid_argument(flag);
    }
    if (chosen.runs < 1) throw std::invalid_argument("--runs");
    for (const std::string& name : chosen.contenders) {
        if (name == "other-cli" && !chosen.other_cli.empty()) continue;
        if (std::none_of(all_contenders.begin(), all_contenders.end(),
                         [&](const contender& which) { return which.name == name; }))
            throw std::invalid_argument("--only " + name);
    }
    for (const std::string& target : chosen.targets) {
        if (target != "tmpfs" && target != "disk")
            throw std::invalid_argument("--targets " + target);
    }
    return chosen;
}

// A port nobody holds right now.
unsigned free_port() {
    CSocket socket;
    if (!socket.Create(0)) throw std::runtime_error("no free port");
    return port_of(socket);
}

double seconds_since(long long start_ns) {
    return static_cast<double>(clock_ns() - start_ns) / 1e9;
}

double run_cli(const options& chosen, const contender& which, const std::filesystem::path& source,
               const std::filesystem::path& target, const std::filesystem::path& config) {
    const unsigned sender_port = free_port();
    const unsigned receiver_port = free_port();
    const std::vector<std::pair<std::string, std::string>> environment{
        {"XDG_CONFIG_HOME", config.string()}};
    const std::filesystem::path& program = which.before                ? chosen.cli_before
                                           : which.name == "other-cli" ? chosen.other_cli
                                                                       : chosen.cli;
    std::vector<std::string> receive_args{program.string(),
                                          "receive",
                                          target.string(),
                                          "--port",
                                          std::to_string(receiver_port),
                                          "--from",
                                          loopback_host() + ":" + std::to_string(sender_port),
                                          "--verbose"};
    receive_args.insert(receive_args.end(), which.receive_flags.begin(), which.receive_flags.end());
    std::vector<std::string> send_args{program.string(),
                                       "send",
                                       source.string(),
                                       "--port",
                                       std::to_string(sender_port),
                                       "--to",
                                       "127.0.0.1:" + std::to_string(receiver_port)};
    send_args.insert(send_args.end(), which.send_flags.begin(), which.send_flags.end());

    cli_process receiver(receive_args, environment);
    receiver.wait_for("чакам връзка от изпращача");
    const long long start = clock_ns();
    cli_process sender(send_args, environment);
    const int sent = sender.wait();
    const int received = receiver.wait();
    const double seconds = seconds_since(start);
    if (sent != 0 || received != 0)
        throw std::runtime_error(which.name + " failed: sender " + std::to_string(sent) + " (" +
                                 sender.output() + "), receiver " + std::to_string(received) +
                                 " (" + receiver.output() + ")");
    return seconds;
}

// The baseline counterpart of run_cli(), with the same start and end of timing. Both sides are
// this program in a child role, and bench_child::wait() throws if one of them fails.
double run_plain(const contender& which, const std::filesystem::path& source,
                 const std::filesystem::path& target) {
    const std::string& code = which.receive_flags.front();
    bench_child receiver({"receive", code, target.string()});
    // line() blocks until the receiver has printed its port, which the sender needs as an
    // argument. This also keeps the receiver's start-up out of the measured time.
    const unsigned port = parse_port_line(receiver.line());
    const long long start = clock_ns();
    bench_child sender({"send", code, source.string(), std::to_string(port)});
    sender.wait();
    receiver.wait();
    return seconds_since(start);
}

struct ratio_range {
    double median;
    double low;
    double high;
};

// Expects at least one value. The lowest and highest show how far single rounds stray from the
// median.
ratio_range range_of(const std::vector<double>& values) {
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

using series = std::map<std::string, std::vector<double>>;  // contender -> seconds per round

// Prints one row per contender for a size on one target. It needs a series for each listed
// contender, since at() throws for a missing name, and the series must hold the same rounds in the
// same order.
void print_size(const std::string& target, std::uint64_t size, const series& seconds,
                const std::vector<contender>& contenders) {
    // Decimal megabytes, although sizes are given in binary multiples: 64M is 67.1 MB, so a median
    // of 0.5 s prints as 134.2 MB/s.
    const double megabytes = static_cast<double>(size) / 1e6;
    for (const contender& which : contenders) {
        const auto& own = seconds.at(which.name);
        std::printf("%-6s %7s %-17s %8.1f", target.c_str(), size_text(size).c_str(),
                    which.name.c_str(), megabytes / median(own));
        for (const std::string& base : baselines) {
            // A baseline that --only left out has no series, so its column gets a dash.
            if (seconds.count(base) == 0) {
                std::printf(" %21s", "-");
                continue;
            }
            std::vector<double> ratios;
            const auto& theirs = seconds.at(base);
            // Time over time gives the ratio of speeds, and above 1 the contender is faster: 2.0 s
            // for the baseline against 1.6 s gives 1.25. Dividing within a round, before taking
            // the median, cancels slowdowns that hit the whole round.
            for (std::size_t r = 0; r < own.size(); ++r) ratios.push_back(theirs[r] / own[r]);
            const ratio_range range = range_of(ratios);
            std::printf("  %5.2f [%5.2f-%5.2f]", range.median, range.low, range.high);
        }
        std::printf("\n");
    }
    // Shows a finished size at once even when the output goes to a pipe or a file, where it would
    // otherwise sit in the buffer during the next runs.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = run_side_role(argc, argv)) return *status;
    options chosen;
    try {
        chosen = parse_options(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_cli_bench: bad option %s\n", error.what());
        usage(stderr);
        return 2;
    }
    std::vector<contender> contenders;
    for (const contender& which : all_contenders) {
        if (chosen.contenders.empty() ||
            std::find(chosen.contenders.begin(), chosen.contenders.end(), which.name) !=
                chosen.contenders.end())
            contenders.push_back(which);
    }
    if (!chosen.cli_before.empty()) {
        const std::size_t own = contenders.size();
        for (std::size_t k = 0; k < own; ++k) {
            if (!contenders[k].cli) continue;
            contender twin = contenders[k];
            twin.name += "@before";
            twin.before = true;
            contenders.push_back(twin);
        }
    }
    if (!chosen.other_cli.empty() &&
        (chosen.contenders.empty() || std::find(chosen.contenders.begin(), chosen.contenders.end(),
                                                "other-cli") != chosen.contenders.end()))
        contenders.push_back({"other-cli", true, false, {}, {}});
    try {
        AfxSocketInit();
        if (!std::filesystem::exists(chosen.cli))
            throw std::runtime_error("no halvik-cli at " + chosen.cli.string());
        if (!on_tmpfs(chosen.tmpfs_dir))
            std::fprintf(stderr, "warning: %s is not on tmpfs\n", chosen.tmpfs_dir.c_str());
        if (on_tmpfs(chosen.disk_dir))
            std::fprintf(stderr, "warning: %s is on tmpfs, not on a disk\n",
                         chosen.disk_dir.c_str());
        std::printf("CPU: %s, %u logical CPUs\n", cpu_model().c_str(),
                    std::thread::hardware_concurrency());
        std::printf("tmpfs: %s   disk: %s   %d rounds\n", chosen.tmpfs_dir.c_str(),
                    chosen.disk_dir.c_str(), chosen.runs);
        std::printf(
            "speed: median MB/s; ratio: contender's speed / baseline's, median of the "
            "rounds [lowest-highest]\n");
        std::printf("%-6s %7s %-17s %8s  %21s  %21s  %21s\n", "target", "size", "contender", "MB/s",
                    "vs plain", "vs plain-no-flush", "vs stream");

        scratch_folder sources(chosen.tmpfs_dir);
        scratch_folder config(chosen.tmpfs_dir);
        std::map<std::string, std::filesystem::path> target_dirs{{"tmpfs", chosen.tmpfs_dir},
                                                                 {"disk", chosen.disk_dir}};
        for (const std::uint64_t size : chosen.sizes) {
            const auto source = sources.path() / "source";
            make_source(source, size, false);
            std::map<std::string, series> seconds;  // target -> contender -> rounds
            for (int round = 0; round < chosen.runs; ++round) {
                for (const std::string& target_name : chosen.targets) {
                    scratch_folder targets(target_dirs.at(target_name));
                    const auto target = targets.path() / "target";
                    // A different contender starts each round.
                    for (std::size_t k = 0; k < contenders.size(); ++k) {
                        const contender& which = contenders[(k + round) % contenders.size()];
                        const double taken =
                            which.cli ? run_cli(chosen, which, source, target, config.path())
                                      : run_plain(which, source, target);
                        if (!same_content(source, target))
                            throw std::runtime_error(which.name + ": the target differs");
                        std::filesystem::remove(target);
                        seconds[target_name][which.name].push_back(taken);
                    }
                }
            }
            for (const std::string& target_name : chosen.targets)
                print_size(target_name, size, seconds[target_name], contenders);
            // Each program against the one before, round by round.
            for (const std::string& target_name : chosen.targets) {
                for (const contender& which : contenders) {
                    if (!which.before) continue;
                    const std::string own = which.name.substr(0, which.name.size() - 7);
                    std::vector<double> ratios;
                    for (int r = 0; r < chosen.runs; ++r)
                        ratios.push_back(seconds[target_name][which.name][r] /
                                         seconds[target_name][own][r]);
                    const ratio_range range = range_of(ratios);
                    std::printf("%s %7s %-17s / before %5.2f [%5.2f-%5.2f]\n", target_name.c_str(),
                                size_text(size).c_str(), own.c_str(), range.median, range.low,
                                range.high);
                }
            }
            // The same contender onto the disk against onto tmpfs, round by round.
            if (seconds.count("tmpfs") && seconds.count("disk")) {
                for (const contender& which : contenders) {
                    std::vector<double> ratios;
                    for (int r = 0; r < chosen.runs; ++r)
                        ratios.push_back(seconds["disk"][which.name][r] /
                                         seconds["tmpfs"][which.name][r]);
                    const ratio_range range = range_of(ratios);
                    std::printf("disk time / tmpfs time %7s %-17s %5.2f [%5.2f-%5.2f]\n",
                                size_text(size).c_str(), which.name.c_str(), range.median,
                                range.low, range.high);
                }
            }
            std::fflush(stdout);
            std::filesystem::remove(source);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_cli_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
