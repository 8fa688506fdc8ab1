// How often a waiting halvik-cli wakes while nothing happens: the voluntary context switches
// of all its threads over a stretch of seconds, waiting for a connection and at each prompt.
// A thread that starts or ends within the stretch is told apart: the own name's lookup may
// still be on its way when the stretch begins.

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_net.h"
#include "bench/cli_process.h"
#include "platform/socket.h"
#include "platform/socket_init.h"

namespace {

// The defaults when no flag is given: three rounds of 10 s for each state.
struct options {
    std::filesystem::path cli;
    int seconds = 10;
    int rounds = 3;
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: halvik_wake_bench [--cli PATH] [--seconds N] [--rounds N]\n"
                 "  Starts halvik-cli waiting for a connection (receive --from) and at the\n"
                 "  prompts of receive and send, lets it settle for a second, then counts the\n"
                 "  voluntary context switches of all its threads over N seconds.\n");
}

options parse_options(int argc, char** argv) {
    options chosen;
    // The link /proc/self/exe is resolved first, so the default does not depend on the working
    // directory: /b/bench/halvik_wake_bench gives /b/cli/halvik-cli.
    chosen.cli = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "cli" /
                 "halvik-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            usage(stdout);
            std::exit(0);
        }
        // Each flag but --help and -h takes a value, so one that ends the command line is refused
        // here. The exception carries the flag itself, which main prints after "bad option".
        if (i + 1 >= argc) throw std::invalid_argument(flag);
        const std::string value = argv[++i];
        if (flag == "--cli")
            chosen.cli = value;
        else if (flag == "--seconds")
            chosen.seconds = std::stoi(value);
        else if (flag == "--rounds")
            chosen.rounds = std::stoi(value);
        else
            throw std::invalid_argument(flag);
    }
    if (chosen.seconds < 1 || chosen.rounds < 1) throw std::invalid_argument("--seconds/--rounds");
    return chosen;
}

// Thread id -> its voluntary context switches so far.
std::map<int, long> switches_of(int pid) {
    std::map<int, long> counts;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // The kernel keeps one folder per thread here, named by its thread id.
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) throw std::runtime_error("no " + tasks);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Not just noise: "../status" is the status of the process itself and has the same field,
        // so ".." would reach std::stoi below and throw.
        if (name == "." || name == "..") continue;
        // A thread that ends after its folder was listed leaves nothing to read here; it then gets
        // no entry in the map.
        std::ifstream status(tasks + "/" + name + "/status");
        std::string line;
        // The text must stand at the start of the line, since "nonvoluntary_ctxt_switches:"
        // contains it too. std::stol skips the blank after the colon.
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                counts[std::stoi(name)] = std::stol(line.substr(line.find(':') + 1));
    }
    ::closedir(dir);
    return counts;
}

struct stretch {
    long wakeups = 0;  // of the threads there throughout
    int threads = 0;
    int came_or_went = 0;
};

// Takes the difference of two snapshots, matched by thread id. With {10: 5, 11: 7} before and {10:
// 9, 12: 3} after, thread 10 gives 4 wake-ups, threads is 1, and came_or_went is 2, for 11 and 12.
// A thread that both starts and ends between the snapshots is in neither and goes uncounted.
stretch measure(int pid, int seconds) {
    const auto before = switches_of(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = switches_of(pid);
    stretch result;
    for (const auto& [tid, count] : after) {
        const auto then = before.find(tid);
        if (then == before.end()) {
            ++result.came_or_went;
            continue;
        }
        ++result.threads;
        result.wakeups += count - then->second;
    }
    // The loop above sees only threads still there at the end; those that ended are found from the
    // first snapshot.
    for (const auto& [tid, count] : before)
        if (after.count(tid) == 0) ++result.came_or_went;
    return result;
}

// Port 0 lets the system choose. The number serves as the sender's in the first scenario; nothing
// here ever connects from it, so that wait lasts until the SIGINT.
unsigned free_port() {
    CSocket socket;
    if (!socket.Create(0)) throw std::runtime_error("no free port");
    return port_of(socket);
}

// waiting_text has to match what halvik-cli prints in that state, as the measurement starts from
// its appearance.
struct scenario {
    std::string name;
    std::vector<std::string> args;  // after the program
    std::string waiting_text;       // said once it waits
};

}  // namespace

// Exits with 2 for a bad command line, 1 when a run fails and 0 otherwise.
int main(int argc, char** argv) {
    options chosen;
    try {
        chosen = parse_options(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_wake_bench: bad option %s\n", error.what());
        usage(stderr);
        return 2;
    }
    try {
        AfxSocketInit();
        scratch_folder folder(std::filesystem::temp_directory_path());
        const auto source = folder.path() / "source";
        make_source(source, 4096, false);
        const auto target = (folder.path() / "target").string();
        const std::vector<scenario> scenarios{
            {"receive, waiting for the sender",
             {"receive", target, "--from", "127.0.0.1:" + std::to_string(free_port()), "--verbose"},
             "чакам връзка от изпращача"},
            {"receive, at the prompt", {"receive", target}, "номер на изпращач:"},
            {"send, at the prompt", {"send", source.string()}, "номер на получател:"},
        };
        std::printf("CPU: %s; %d s each, %d rounds\n", cpu_model().c_str(), chosen.seconds,
                    chosen.rounds);
        // The figures are totals over the stretch, not rates: 50 in a stretch of 10 s is 5 a
        // second.
        std::printf("%-34s %s\n", "state", "wake-ups of all threads per round (threads)");
        for (const scenario& which : scenarios) {
            std::printf("%-34s", which.name.c_str());
            for (int round = 0; round < chosen.rounds; ++round) {
                // Every round starts a new process, so no round inherits threads or counts from
                // the one before.
                std::vector<std::string> args{chosen.cli.string()};
                args.insert(args.end(), which.args.begin(), which.args.end());
                cli_process cli(args, {{"XDG_CONFIG_HOME", folder.path().string()}},
                                cli_process::input::open_and_silent);
                // Start-up switches a lot; waiting for the text and then settling keeps that out
                // of the first snapshot.
                cli.wait_for(which.waiting_text);
                // The own name's lookup, if any, ends in that time.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const stretch measured = measure(cli.pid(), chosen.seconds);
                std::printf(" %ld (%d", measured.wakeups, measured.threads);
                if (measured.came_or_went != 0)
                    std::printf(", %d came or went", measured.came_or_went);
                std::printf(")");
                // The row has no newline until its last round, so without the flush a terminal
                // could show nothing for the whole row.
                std::fflush(stdout);
                // The process is waited for before the next round starts, as the rounds share the
                // target and the configuration folder.
                cli.signal(SIGINT);
                cli.wait();
            }
            std::printf("\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_wake_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
