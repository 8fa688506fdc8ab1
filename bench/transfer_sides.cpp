/*
 * Runs one transfer between two processes and times it. run_transfer starts the receiver, reads
 * the port it prints, starts the sender with that port and takes one report line from each; in
 * those processes run_side_role picks the side from the arguments. The sides talk to it in text,
 * so report_side and parse_side_report, the port lines and parse_port_line, and code_name and the
 * names in run_side_role must each change together.
 */
#include "bench/transfer_sides.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_files.h"
#include "bench/plain_lockstep.h"
#include "core/keystream.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/socket_file.h"
#include "platform/socket_init.h"
#include "platform/winsock.h"

namespace {

// The bar of a run without a window: positions go nowhere.
class no_bar final : public progress_bar {
  public:
    void set_pos(int) override {}
};

// Create(0) lets the system choose a free port, which getsockname then finds. The port is printed
// only after listen succeeds and the target is open, so a sender started on that line can connect
// even before Accept is reached.
int program_receive(const std::string& target) {
    AfxSocketInit();
    CSocket listening;
    winsock::socket_address address;
    if (!listening.Create(0) || winsock::listen(listening.handle(), 1) != 0 ||
        winsock::getsockname(listening.handle(), address) != 0)
        throw std::runtime_error("receiver cannot listen");
    CFile file;
    if (!file.Open(target, CFile::modeCreate | CFile::modeWrite))
        throw std::runtime_error("cannot create " + target);
    std::printf("port %u\n", winsock::port_of(address));
    std::fflush(stdout);

    CSocket connection;
    if (!listening.Accept(connection)) throw std::runtime_error("accept failed");
    // Starts after Accept, so the time the sender's process takes to start is not counted.
    const long long start = clock_ns();
    CSocketFile socket_file(&connection);
    CArchive load(&socket_file, CArchive::load, load_buffer_size);
    CArchive store(&socket_file, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    no_bar bar;
    const receive_outcome outcome = receive_stream(file, load, store, keystream, bar);
    // The archives work through socket_file, so they are closed before it. The closes come before
    // the end is taken and count as part of the run.
    load.Close();
    store.Close();
    socket_file.Close();
    file.Close();
    const long long end = clock_ns();
    // An unfinished transfer prints no "done" line; the exit status alone tells of it.
    if (outcome != receive_outcome::done) return 1;
    report_side(start, end);
    return 0;
}

// Seeds its keystream just as program_receive does; both sides must start from the same state for
// the receiver to undo what the sender did.
int program_send(const std::string& source, unsigned port, unsigned chunks_in_flight) {
    AfxSocketInit();
    CFile file;
    if (!file.Open(source, CFile::modeRead)) throw std::runtime_error("cannot open " + source);
    CSocket socket;
    if (!socket.Create(0) || !socket.Connect("127.0.0.1", port))
        throw std::runtime_error("cannot connect");
    const long long start = clock_ns();
    CSocketFile socket_file(&socket);
    CArchive load(&socket_file, CArchive::load, load_buffer_size);
    CArchive store(&socket_file, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    no_bar bar;
    const send_outcome outcome =
        send_stream(file, load, store, keystream, bar, keystream_source::fast, chunks_in_flight);
    load.Close();
    store.Close();
    socket_file.Close();
    const long long end = clock_ns();
    if (outcome != send_outcome::done) return 1;
    report_side(start, end);
    return 0;
}

const char* code_name(side_code code) {
    switch (code) {
        case side_code::program:
            return "program";
        case side_code::plain:
            return "plain";
        case side_code::plain_no_flush:
            return "plain-no-flush";
        case side_code::stream:
            return "stream";
    }
    // Reached only by a value outside the enumeration, since the switch covers every enumerator it
    // names by a return.
    return "program";
}

}  // namespace

void report_side(long long start_ns, long long end_ns) {
    std::printf("done %lld %lld %ld\n", start_ns, end_ns, peak_resident_kib());
    std::fflush(stdout);
}

// The word is checked as well as the numbers: "done 1000 5000 2048" gives start 1000, end 5000 and
// a peak of 2048 KiB, while any other first word throws with the whole line in the message.
side_report parse_side_report(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    side_report report;
    if (!(in >> word >> report.start_ns >> report.end_ns >> report.peak_kib) || word != "done")
        throw std::runtime_error("unexpected report from a side: " + line);
    return report;
}

unsigned parse_port_line(const std::string& line) {
    // rfind from position 0 can match only at the start of the line, so this is a prefix test;
    // substr(5) then skips "port ", and "port 40001" gives 40001.
    if (line.rfind("port ", 0) != 0) throw std::runtime_error("no port from receiver: " + line);
    return static_cast<unsigned>(std::stoul(line.substr(5)));
}

// The receiver's CPU comes first: "2,3" puts the receiver on 2 and the sender on 3. stoi throws
// when either half has no number.
side_cpus parse_cpus(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw std::invalid_argument("--cpus " + text);
    return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

transfer_run run_transfer(side_code code, const std::filesystem::path& source,
                          const std::filesystem::path& target, side_cpus cpus, bool check_content,
                          unsigned chunks_in_flight) {
    bench_child receiver({"receive", code_name(code), target.string()}, cpus.receiver);
    const unsigned port = parse_port_line(receiver.line());
    std::vector<std::string> send_args{"send", code_name(code), source.string(),
                                       std::to_string(port)};
    // One chunk in flight is the child's default and needs no argument. For the other codes the
    // same place holds an address, so the count must not be added there.
    if (code == side_code::program && chunks_in_flight != 1)
        send_args.push_back(std::to_string(chunks_in_flight));
    bench_child sender(send_args, cpus.sender);
    const side_report sent = parse_side_report(sender.line());
    const side_report received = parse_side_report(receiver.line());
    sender.wait();
    receiver.wait();
    // Compared after both reports are in, so reading the files back adds nothing to the time.
    if (check_content && !same_content(source, target))
        throw std::runtime_error(target.string() + " differs from its source");

    transfer_run run;
    // The run spans both sides: a sender at 100 to 900 and a receiver at 150 to 1000 give 100 to
    // 1000, or 900 ns.
    const long long start = std::min(sent.start_ns, received.start_ns);
    const long long end = std::max(sent.end_ns, received.end_ns);
    run.seconds = static_cast<double>(end - start) / 1e9;
    run.receiver_peak_kib = received.peak_kib;
    run.sender_peak_kib = sent.peak_kib;
    return run;
}

// The arguments are the flag, the direction, the code and the path, then an optional address for a
// receiver, or the port and an optional extra for a sender. A combination that matches nothing
// gives no value, and the caller goes on as an ordinary start; an exception in a side becomes
// status 1.
std::optional<int> run_side_role(int argc, char** argv) {
    if (argc < 5 || std::string(argv[1]) != role_flag) return std::nullopt;
    const std::string direction = argv[2];
    const std::string code = argv[3];
    try {
        if (direction == "receive") {
            const std::string address = argc >= 6 ? argv[5] : "127.0.0.1";
            if (code == "program") return program_receive(argv[4]);
            if (code == "plain") return plain_receive(argv[4], true, address);
            if (code == "plain-no-flush") return plain_receive(argv[4], false, address);
            if (code == "stream") return stream_receive(argv[4], address);
        }
        if (direction == "send" && argc >= 6) {
            const auto port = static_cast<unsigned>(std::stoul(argv[5]));
            const std::string address = argc >= 7 ? argv[6] : "127.0.0.1";
            // The program's sender takes its chunks in flight where the others take an address.
            if (code == "program")
                return program_send(argv[4], port,
                                    argc >= 7 ? static_cast<unsigned>(std::stoul(argv[6])) : 1);
            // Flushing concerns the receiver alone, so both codes share one sender.
            if (code == "plain" || code == "plain-no-flush")
                return plain_send(argv[4], port, address);
            if (code == "stream") return stream_send(argv[4], port, address);
            // The plain sender with chunks in flight: ... ADDRESS N.
            if (code == "plain-window" && argc >= 8)
                return plain_send(argv[4], port, address,
                                  static_cast<unsigned>(std::stoul(argv[7])));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s side: %s\n", direction.c_str(), error.what());
        return 1;
    }
    return std::nullopt;
}
