#pragma once

#include <filesystem>
#include <optional>

// The two sides of one transfer, each in a process of its own (bench_child), and the run of
// a pair of them. The program's sides are its real code: CSocket, CSocketFile, two CArchive
// and CFile under send_stream / receive_stream. The plain sides do the same socket and file
// work (4096-byte chunks, one-byte acks, a write and fdatasync per chunk) with bare system
// calls and no keystream: the limit that the network and the disk set.
// plain_no_flush is the plain lock-step without the fdatasync per chunk; stream is a plain
// stream without acks (plain_lockstep.h).
enum class side_code { program, plain, plain_no_flush, stream };

struct transfer_run {
    double seconds = 0;  // from the first side connected to the last side finished
    long receiver_peak_kib = 0;
    long sender_peak_kib = 0;
};

// Where the two sides run: a CPU each, or -1 for wherever the system puts them.
struct side_cpus {
    int receiver = -1;
    int sender = -1;
};
// "--cpus R,S" from a benchmark's command line; nothing given, no pinning.
side_cpus parse_cpus(const std::string& text);

// source into target; throws when a side fails or the target differs from the source.
transfer_run run_transfer(side_code code, const std::filesystem::path& source,
                          const std::filesystem::path& target, side_cpus cpus = {},
                          bool check_content = true, unsigned chunks_in_flight = 1);

// A side's "--role receive CODE TARGET [ADDRESS]" or "--role send CODE SOURCE PORT [ADDRESS]"
// ("--role send program SOURCE PORT [CHUNKS_IN_FLIGHT]" for the program's sender)
// command line runs that side and gives its exit status; any other command line gives
// nothing. CODE is program, plain, plain-no-flush or stream; the plain sides and the stream
// take an IPv4 address (loopback by default), the program's sides only loopback.
std::optional<int> run_side_role(int argc, char** argv);

// What a side reports when it has finished: "done <start ns> <end ns> <peak KiB>".
void report_side(long long start_ns, long long end_ns);
struct side_report {
    long long start_ns = 0;
    long long end_ns = 0;
    long peak_kib = 0;
};
side_report parse_side_report(const std::string& line);
// The receiver's first line, "port <n>".
unsigned parse_port_line(const std::string& line);
