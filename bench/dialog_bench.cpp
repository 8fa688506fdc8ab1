// A transfer through the real dialogs, offscreen, each in a process of its own, against the
// same transfer through the core loops alone: what the dialogs add, the repaint pump above
// all, as a ratio of the two throughputs.

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_files.h"
#include "bench/bench_net.h"
#include "bench/transfer_sides.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

unsigned dialog_port(const CSocket* socket) {
    if (socket == nullptr) throw std::runtime_error("the dialog has no socket");
    return port_of(*socket);
}

std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Blocks until the bench writes a line. The end of the input throws, so a side whose bench has
// gone stops instead of running on with an empty port.
std::string next_stdin_line() {
    std::string text;
    if (!std::getline(std::cin, text)) throw std::runtime_error("no word from the bench");
    return text;
}

// Runs script inside the dialog's modal loop, as a user would work it, then closes it.
template <class Dialog, class Script>
void run_modal(Dialog& dialog, Script script) {
    // The timer is queued before DoModal and fires once the modal loop runs. The scripts capture
    // locals of their caller by reference, which holds because DoModal returns only after the
    // script has run.
    QTimer::singleShot(0, &dialog, [&dialog, script] {
        script();
        dialog.OnCancel();
    });
    dialog.DoModal();
}

// Time spent in the repaint pump during a run. The run's own hook is taken over, from inside
// its first call, by one that does the same (the dialog's processEvents) and times it.
struct pump_clock {
    long long pumps = 0;
    long long total_ns = 0;
};
// One tally for the process, which plays a single role and makes a single run; the hook has no
// captures and reaches it as a global.
pump_clock pumping;

// Must be called while on_ok is running, since the run sets its own hook first and would otherwise
// replace this one. Both sides therefore call it from a zero timer queued just before on_ok, and
// the pump call that fires the timer is itself not counted.
void time_the_pump() {
    set_pump_hook([] {
        const long long start = clock_ns();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pumping.total_ns += clock_ns() - start;
        ++pumping.pumps;
    });
}

// pump_share reads this line back with the same format, so the two change together. It follows the
// side report, the order in which dialog_transfer reads them; the flush matters because the bench
// is waiting for the line.
void report_pump() {
    std::printf("pump %lld %lld\n", pumping.pumps, pumping.total_ns);
    std::fflush(stdout);
}

// A message box would wait for a click that never comes; any one means the run failed.
bool failed = false;

// The replacement returns at once, so the run goes on to its end; the failure shows later as exit
// status 1 from the dialog role.
void watch_messages(CDialog& dialog) {
    dialog.services().message_box = [](QWidget*, const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        failed = true;
    };
}

// Speaks with dialog_transfer in a fixed order: prints its port, reads the sender's port, prints
// "listening", then the side report and the pump report. A line added or moved here must be
// matched there.
int dialog_receive(const std::string& target) {
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are locals
    // that outlive app.
    int argc = 1;
    char name[] = "halvik_dialog_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AfxSocketInit();
    receive_file dialog;
    watch_messages(dialog);
    run_modal(dialog, [&] {
        std::printf("port %u\n", dialog_port(dialog.socket()));
        std::fflush(stdout);
        const std::string sender_port = next_stdin_line();
        dialog.file_name = utf16(target);
        dialog.sender_number = utf16(loopback_host() + ":" + sender_port);
        dialog.UpdateData(false);
        // Timers fire only in the pump of a waiting run, so this one tells that OK listens.
        QTimer::singleShot(0, &dialog, [] {
            time_the_pump();
            std::printf("listening\n");
            std::fflush(stdout);
        });
        // The receiver's clock starts before the sender is told to go, so its run includes a short
        // wait for the first data. That is why dialog_transfer counts seconds from the sender's
        // start instead.
        const long long start = clock_ns();
        dialog.on_ok();
        report_side(start, clock_ns());
        report_pump();
    });
    return failed ? 1 : 0;
}

// The receiver's port comes as an argument, since the receiver is already up; only this side's own
// port has to be passed back. It then holds its press of OK until the bench says the receiver
// listens.
int dialog_send(const std::string& source, const std::string& recipient_port) {
    int argc = 1;
    char name[] = "halvik_dialog_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AfxSocketInit();
    send_file dialog;
    watch_messages(dialog);
    run_modal(dialog, [&] {
        std::printf("port %u\n", dialog_port(dialog.socket()));
        std::fflush(stdout);
        next_stdin_line();  // the receiver listens
        dialog.file_name = utf16(source);
        dialog.recipient_number = utf16("127.0.0.1:" + recipient_port);
        dialog.UpdateData(false);
        // Only takes over the hook: nobody waits for a word from the sender at this point, so
        // nothing is printed.
        QTimer::singleShot(0, &dialog, [] { time_the_pump(); });
        const long long start = clock_ns();
        dialog.on_ok();
        report_side(start, clock_ns());
        report_pump();
    });
    return failed ? 1 : 0;
}

// Gives no value when the arguments name no dialog role, and main then tries the other roles and
// the options. A send needs five arguments counting the program's name: name, flag, "dialog-send",
// source, port.
std::optional<int> run_dialog_role(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != role_flag) return std::nullopt;
    const std::string role = argv[2];
    try {
        if (role == "dialog-receive") return dialog_receive(argv[3]);
        if (role == "dialog-send" && argc >= 5) return dialog_send(argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", role.c_str(), error.what());
        return 1;
    }
    return std::nullopt;
}

struct dialog_run {
    double seconds = 0;  // from the sender's press of OK to the end of the receiver's run
    double receiver_pump_share = 0;  // of each side's run, the time in its pump
    double sender_pump_share = 0;
    long long receiver_pumps = 0;
};

// Gives the pump's part of the run as a fraction and stores the count in pumps. For "pump 200
// 50000000" and a run of 1000000000 ns it returns 0.05 and sets pumps to 200.
double pump_share(const std::string& line, const side_report& side, long long& pumps) {
    long long total_ns = 0;
    if (std::sscanf(line.c_str(), "pump %lld %lld", &pumps, &total_ns) != 2)
        throw std::runtime_error("no pump report: " + line);
    return static_cast<double>(total_ns) / static_cast<double>(side.end_ns - side.start_ns);
}

// Both dialogs shown.
dialog_run dialog_transfer(const std::filesystem::path& source, const std::filesystem::path& target,
                           side_cpus cpus) {
    // The receiver starts first because the sender takes its port on the command line; the
    // sender's port then goes back over the receiver's standard input. After that each side knows
    // the other's address before either presses OK.
    bench_child receiver({"dialog-receive", target.string()}, cpus.receiver);
    const unsigned receiver_port = parse_port_line(receiver.line());
    bench_child sender({"dialog-send", source.string(), std::to_string(receiver_port)},
                       cpus.sender);
    const unsigned sender_port = parse_port_line(sender.line());
    receiver.tell(std::to_string(sender_port));
    // Sending earlier could reach a receiver that has not yet started its run, so "go" waits for
    // this line.
    if (receiver.line() != "listening") throw std::runtime_error("the receiver does not listen");
    sender.tell("go");
    const side_report sent = parse_side_report(sender.line());
    long long pumps = 0;
    // pumps is overwritten by the second call below, so the receiver's report must be read last
    // for the result to carry the receiver's count.
    const double sender_share = pump_share(sender.line(), sent, pumps);
    const side_report received = parse_side_report(receiver.line());
    const double receiver_share = pump_share(receiver.line(), received, pumps);
    sender.wait();
    receiver.wait();
    if (!same_content(source, target))
        throw std::runtime_error(target.string() + " differs from its source");
    // With the sender starting at 2000000000 ns and the receiver ending at 3500000000 ns this
    // gives 1.5 seconds.
    return {static_cast<double>(received.end_ns - sent.start_ns) / 1e9, receiver_share,
            sender_share, pumps};
}

}  // namespace

int main(int argc, char** argv) {
    // The dialogs and the children all draw offscreen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Roles are tried before the options, since a child's arguments would fail the option parsing
    // below.
    if (const auto status = run_dialog_role(argc, argv)) return *status;
    if (const auto status = run_side_role(argc, argv)) return *status;

    std::filesystem::path dir = "/dev/shm";
    std::uint64_t size = 256ULL << 20;
    int runs = 5;
    side_cpus cpus;
    constexpr const char* usage =
        "usage: halvik_dialog_bench [--dir DIR] [--size SIZE] [--runs N] [--cpus R,S]\n"
        "  A transfer through both dialogs, offscreen, each in a process of its own, against\n"
        "  the core loops alone; prints both speeds, their ratio and the time in the repaint\n"
        "  pump. Defaults: --dir /dev/shm --size 256M --runs 5; --cpus keeps the receiver on\n"
        "  CPU R and the sender on CPU S.\n";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    // Every option takes a value.
    if (argc % 2 == 0) {
        // argc counts the program's name, so an even count means an option without its value:
        // "--runs" alone makes argc 2.
        std::fputs(usage, stderr);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--dir") {
            dir = argv[i + 1];
        } else if (flag == "--size") {
            size = parse_size(argv[i + 1]);
        } else if (flag == "--runs") {
            runs = std::stoi(argv[i + 1]);
        } else if (flag == "--cpus") {
            cpus = parse_cpus(argv[i + 1]);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    try {
        std::printf("CPU: %s, %u logical CPUs\n", cpu_model().c_str(),
                    std::thread::hardware_concurrency());
        std::printf("folder: %s%s, %s, medians of %d runs\n", dir.c_str(),
                    on_tmpfs(dir) ? " (tmpfs)" : "", size_text(size).c_str(), runs);
        scratch_folder folder(dir);
        const auto source = folder.path() / "source";
        const auto target = folder.path() / "target";
        make_source(source, size, false);
        std::vector<double> dialog_seconds;
        std::vector<double> core_seconds;
        std::vector<double> receiver_shares;
        std::vector<double> sender_shares;
        std::vector<double> receiver_pumps;
        for (int run = 0; run < runs; ++run) {
            // Each round runs both kinds in turn, so a slow change in the machine's load falls on
            // both medians.
            const dialog_run measured = dialog_transfer(source, target, cpus);
            dialog_seconds.push_back(measured.seconds);
            receiver_shares.push_back(measured.receiver_pump_share);
            sender_shares.push_back(measured.sender_pump_share);
            receiver_pumps.push_back(static_cast<double>(measured.receiver_pumps));
            std::filesystem::remove(target);
            // run_transfer counts from the earlier start to the later end of the two sides, each
            // clock starting once the connection is made.
            core_seconds.push_back(run_transfer(side_code::program, source, target, cpus).seconds);
            std::filesystem::remove(target);
        }
        // Decimal megabytes: the default 256 << 20 is 268435456 bytes, or 268.4 MB, and a median
        // of 0.5 s then prints as 536.9 MB/s.
        const double megabytes = static_cast<double>(size) / 1e6;
        const double dialog_rate = megabytes / median(dialog_seconds);
        const double core_rate = megabytes / median(core_seconds);
        std::printf("dialogs %.1f MB/s, core loops %.1f MB/s, ratio %.3f\n", dialog_rate, core_rate,
                    dialog_rate / core_rate);
        std::printf(
            "time in the repaint pump: receiver %.2f %% (%.0f pumps), sender %.2f %% of its run\n",
            100 * median(receiver_shares), median(receiver_pumps), 100 * median(sender_shares));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_dialog_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
