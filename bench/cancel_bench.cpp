// How long a flowing reception takes to give up once the user asks, and how often the
// receive window gets to repaint while the file flows, on tmpfs and on the machine's disk.
// The sender is this program: it sends chunk after chunk without waiting for their
// acknowledgements, so the receiver always finds the next one waiting and is held only by its
// disk. Each figure runs from the request (the Cancel click queued to the window, or the
// signal sent to halvik-cli) to the moment the sender sees the connection closed, and, for
// halvik-cli, to the end of the process. Targets: 50 ms to abandon, a pump every 20 ms.
//
//   halvik_cancel_bench [--rounds N] [--tmpfs DIR] [--disk DIR]

#include <signal.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/cli_process.h"
#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/stream_parts.h"
#include "core/text.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "platform/winsock.h"
#include "ui/receive_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t announced_chunks = 1 << 18;  // 1 GiB announced, far more than sent
// The request comes once the file has flowed this long, and at least 64 chunks have arrived.
constexpr std::int64_t flow_before_request_ns = 500'000'000;
constexpr int chunks_before_request = 64;

double ms_between(std::int64_t from_ns, std::int64_t to_ns) {
    return static_cast<double>(to_ns - from_ns) / 1e6;
}

std::array<std::uint8_t, 8> size_header(std::uint64_t size) {
    keystream_state keystream;
    keystream_seed(keystream);
    return stream_parts::to_little_endian(size ^ stream_parts::size_mask(keystream));
}

// The sender: the header, chunks until the flow has gone on for a while, then
// request(), then chunks until a send fails. Returns when the request was made and when the
// sender saw the connection closed.
struct flood_times {
    std::int64_t requested_ns = 0;
    std::int64_t closed_ns = 0;
};

template <class Request>
flood_times flood(CSocket& sender, Request request) {
    const auto header = size_header(announced_chunks * 4096);
    if (sender.Send(header.data(), header.size()) != 8) throw std::runtime_error("no header");
    std::vector<unsigned char> batch(16 * 4096);
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i] = static_cast<unsigned char>(i * 7);
    int acknowledged = -1;  // the header's comes first
    const std::int64_t started = clock_ns();
    while (acknowledged < chunks_before_request || clock_ns() - started < flow_before_request_ns) {
        if (sender.Send(batch.data(), batch.size()) == SOCKET_ERROR)
            throw std::runtime_error("the receiver closed before the request");
        unsigned char acks[16];
        const long n = sender.Receive(acks, sizeof acks);
        if (n <= 0) throw std::runtime_error("the receiver closed before the request");
        acknowledged += static_cast<int>(n);
    }
    flood_times times;
    times.requested_ns = clock_ns();
    request();
    for (std::uint64_t sent = 0; sent < announced_chunks; sent += 16)
        if (sender.Send(batch.data(), batch.size()) == SOCKET_ERROR) break;
    times.closed_ns = clock_ns();
    return times;
}

std::string own_number_of(const CSocket& socket) {
    socket_end end;
    if (!local_number(socket, end)) throw std::runtime_error("no own number");
    return to_utf8(format_peer_number(end));
}

struct summary {
    std::vector<double> values;
    void print(const char* what) const {
        if (values.empty()) return;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("    %-34s median %7.2f  max %7.2f ms  (n=%zu)\n", what, median(values),
                    sorted.back(), values.size());
    }
};

// --- the receive window -------------------------------------------------------------------

struct window_round {
    double to_close_ms = 0;
    double longest_gap_ms = 0;  // between two pumps while the file flowed
    std::vector<double> gaps;
    bool left_clean = false;
    std::string failure;
};

window_round cancel_the_window(const fs::path& folder) {
    receive_file dialog;
    dialog.services().message_box = [](QWidget*, const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    };
    CSocket sender;
    if (!sender.Create(0)) throw std::runtime_error("no sender socket");
    window_round round;
    std::vector<std::int64_t> pumps;
    pumps.reserve(1 << 16);
    std::atomic<bool> flowing{false};
    std::thread script;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.file_name = from_utf8((folder / "target").string());
        dialog.sender_number = from_utf8(own_number_of(sender));
        dialog.UpdateData(false);
        // Timers fire only in the pump of a waiting run: this one takes the pump over with
        // one that does the same and notes the time of every call.
        QTimer::singleShot(0, &dialog, [&] {
            set_pump_hook([&] {
                if (flowing.load()) pumps.push_back(clock_ns());
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            });
            const typed_peer_number own = split_peer_number(dialog.own_number);
            script = std::thread([&, own] {
                // A failure here is reported by the round, after the window has closed.
                try {
                    if (!sender.Connect(to_utf8(own.host), static_cast<unsigned>(own.port)))
                        throw std::runtime_error("no connection to the window");
                    const flood_times times = flood(sender, [&] {
                        flowing.store(false);
                        QMetaObject::invokeMethod(
                            &dialog, [&dialog] { dialog.OnCancel(); }, Qt::QueuedConnection);
                    });
                    round.to_close_ms = ms_between(times.requested_ns, times.closed_ns);
                } catch (const std::exception& error) {
                    round.failure = error.what();
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog] { dialog.OnCancel(); }, Qt::QueuedConnection);
                }
            });
            flowing.store(true);
        });
        dialog.on_ok();
    });
    dialog.DoModal();
    script.join();
    if (!round.failure.empty()) throw std::runtime_error(round.failure);
    for (std::size_t i = 1; i < pumps.size(); ++i) {
        const double gap = ms_between(pumps[i - 1], pumps[i]);
        round.gaps.push_back(gap);
        round.longest_gap_ms = std::max(round.longest_gap_ms, gap);
    }
    round.left_clean = std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 0;
    return round;
}

// --- halvik-cli ----------------------------------------------------------------------------

struct cli_round {
    double to_close_ms = 0;
    double to_exit_ms = 0;
    int status = -1;
    bool left_clean = false;
};

cli_round signal_the_cli(const std::string& cli, const fs::path& folder, int signal_number) {
    CSocket sender;
    if (!sender.Create(0)) throw std::runtime_error("no sender socket");
    const std::string target = (folder / "target").string();
    const std::string from = own_number_of(sender);
    const std::string config = (folder.parent_path() / "config").string();
    cli_process receiver({cli, "receive", target, "--from", from, "--verbose"},
                         {{"XDG_CONFIG_HOME", config}, {"XDG_CONFIG_DIRS", config}});
    receiver.wait_for("твоят номер: ");
    receiver.wait_for("\n");
    const std::string& said = receiver.output();
    const auto start = said.find("твоят номер: ") + std::strlen("твоят номер: ");
    const std::string number = said.substr(start, said.find('\n', start) - start);
    receiver.wait_for("чакам връзка");
    const typed_peer_number typed = split_peer_number(from_utf8(number));
    if (!sender.Connect(to_utf8(typed.host), static_cast<unsigned>(typed.port)))
        throw std::runtime_error("no connection to halvik-cli");
    const flood_times times = flood(sender, [&] { receiver.signal(signal_number); });
    cli_round round;
    round.status = receiver.wait();
    const std::int64_t ended = clock_ns();
    round.to_close_ms = ms_between(times.requested_ns, times.closed_ns);
    round.to_exit_ms = ms_between(times.requested_ns, ended);
    round.left_clean = std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 0;
    return round;
}

}  // namespace

int run_bench(int argc, char** argv, int rounds, const std::vector<fs::path>& places);

int main(int argc, char** argv) {
    int rounds = 10;
    std::vector<fs::path> places = {"/dev/shm", "/var/tmp"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--tmpfs" && i + 1 < argc) {
            places[0] = argv[++i];
        } else if (arg == "--disk" && i + 1 < argc) {
            places[1] = argv[++i];
        } else {
            std::printf(
                "usage: halvik_cancel_bench [--rounds N] [--tmpfs DIR] [--disk DIR]\n"
                "Cancel in the receive window, and SIGINT, SIGTERM and SIGHUP to halvik-cli,\n"
                "while a file flows into DIR: the time to abandon the run, and the gaps\n"
                "between the window's repaint pumps (default DIRs /dev/shm and /var/tmp).\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    try {
        return run_bench(argc, argv, rounds, places);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_cancel_bench: %s\n", error.what());
        return 1;
    }
}

int run_bench(int argc, char** argv, int rounds, const std::vector<fs::path>& places) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AfxSocketInit();
    std::printf("cpu: %s\n", cpu_model().c_str());
    for (const fs::path& place : places) {
        std::printf("%s (%s), %d rounds, sender never waits for acknowledgements\n", place.c_str(),
                    on_tmpfs(place) ? "tmpfs" : "not tmpfs", rounds);
        const scratch_folder scratch(place);
        const fs::path folder = scratch.path() / "inbox";
        fs::create_directories(folder);
        fs::create_directories(scratch.path() / "config");

        summary window_close, window_longest_gap, window_gaps;
        bool all_clean = true;
        for (int r = 0; r < rounds; ++r) {
            const window_round round = cancel_the_window(folder);
            window_close.values.push_back(round.to_close_ms);
            window_longest_gap.values.push_back(round.longest_gap_ms);
            window_gaps.values.insert(window_gaps.values.end(), round.gaps.begin(),
                                      round.gaps.end());
            all_clean = all_clean && round.left_clean;
        }
        std::printf("  receive window, Cancel%s\n", all_clean ? "" : "  (FILES LEFT BEHIND)");
        window_close.print("Cancel to connection closed");
        window_gaps.print("gap between pumps");
        window_longest_gap.print("longest gap in a round");

        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            summary to_close, to_exit;
            bool clean = true;
            int status = -1;
            for (int r = 0; r < rounds; ++r) {
                const cli_round round = signal_the_cli(HALVIK_CLI, folder, signal_number);
                to_close.values.push_back(round.to_close_ms);
                to_exit.values.push_back(round.to_exit_ms);
                clean = clean && round.left_clean;
                status = round.status;
            }
            std::printf("  halvik-cli receive, %s, exit status %d%s\n", strsignal(signal_number),
                        status, clean ? "" : "  (FILES LEFT BEHIND)");
            to_close.print("signal to connection closed");
            to_exit.print("signal to process end");
        }
    }
    return 0;
}
