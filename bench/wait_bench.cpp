// How soon a waiting receiver takes the right sender while the name lookups of connections that
// came before it hang, and how soon Cancel in the receive window and Ctrl-C to halvik-cli end
// such a wait. The name server is the benchmark's own, on loopback: it holds every query until
// the round ends (the resolver asks it with the C library's defaults, two tries of 5 s). The
// stray connections come from addresses that only it could name (127.1.x.y); the sender from
// 127.0.0.1, typed in dotted form, or from 127.0.0.2, typed by the name the hosts file gives
// it. Each figure runs from the sender's connect to the acknowledgement of its size header
// (which only an accepted connection gets), or from the request to the end of the wait.
// Needs root, in network and mount namespaces of its own:
//
//   unshare -n -m --propagation private build/bench/halvik_wait_bench [--rounds N]
//       [--only accept|cancel] [--strays N,...]

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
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
#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "sessions/own_name_lookup.h"
#include "sessions/peer_name_lookups.h"
#include "sessions/receive_session.h"
#include "sessions/transfer_view.h"
#include "ui/receive_file.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

double ms_between(std::int64_t from_ns, std::int64_t to_ns) {
    return static_cast<double>(to_ns - from_ns) / 1e6;
}

// --- the machine: loopback, a name server that holds its answers, the resolver's files --------

bool loopback_only() {
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return false;
    const bool only = names[0].if_name != nullptr && std::strcmp(names[0].if_name, "lo") == 0 &&
                      names[1].if_name == nullptr;
    if_freenameindex(names);
    return only;
}

void bring_loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("no socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    if (!up) fail("loopback cannot be brought up");
}

// Takes every query on 127.0.0.1:53 and answers none until release(), which answers those held
// with "no such name" and goes on holding the next ones.
class holding_name_server {
  public:
    holding_name_server() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address))
            fail("no name server socket on 127.0.0.1:53");
        if (::pipe2(stop_, O_CLOEXEC) != 0) fail("no pipe");
        reader_ = std::thread([this] { read(); });
    }
    ~holding_name_server() {
        ::close(stop_[1]);
        reader_.join();
        ::close(stop_[0]);
        ::close(fd_);
    }
    // True once the name of every address given has been asked for, within a generous bound.
    bool wait_for(const std::vector<std::string>& addresses) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (std::all_of(addresses.begin(), addresses.end(),
                                [this](const std::string& a) { return asked_.contains(a); }))
                    return true;
            }
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::yield();
        }
    }
    void forget_what_was_asked() {
        std::lock_guard lock(mutex_);
        asked_.clear();
    }
    void release() {
        std::lock_guard lock(mutex_);
        for (auto& [from, bytes] : held_) {
            if (bytes.size() < 12) continue;
            bytes[2] = static_cast<char>(0x80 | (bytes[2] & 0x01));  // a response
            bytes[3] = static_cast<char>(0x83);                      // no such name
            std::fill(bytes.begin() + 6, bytes.begin() + 12, 0);     // no records
            ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                     sizeof from);
        }
        held_.clear();
    }

  private:
    // The address whose name a query asks for: "4.3.2.1.in-addr.arpa" is 1.2.3.4.
    static std::string address_asked_about(const std::string& query) {
        std::vector<std::string> labels;
        for (std::size_t at = 12; at < query.size() && query[at] != 0;) {
            const auto length = static_cast<unsigned char>(query[at]);
            labels.push_back(query.substr(at + 1, length));
            at += 1 + length;
        }
        if (labels.size() != 6) return "";
        return labels[3] + "." + labels[2] + "." + labels[1] + "." + labels[0];
    }

    void read() {
        pollfd entries[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(entries, 2, -1) > 0 && entries[1].revents == 0) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            std::string bytes(512, '\0');
            const ssize_t got = ::recvfrom(fd_, bytes.data(), bytes.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got <= 0) continue;
            bytes.resize(static_cast<std::size_t>(got));
            std::lock_guard lock(mutex_);
            asked_.insert(address_asked_about(bytes));
            held_.emplace_back(from, std::move(bytes));
        }
    }

    int fd_;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::set<std::string> asked_;
    std::vector<std::pair<sockaddr_in, std::string>> held_;
    std::thread reader_;
};

// The resolver's files, for this mount namespace only: the hosts file names 127.0.0.2, every
// other lookup goes to the name server on loopback, asked as the C library asks by default.
class resolver_files {
  public:
    explicit resolver_files(const fs::path& folder) {
        std::ofstream(folder / "resolv.conf") << "nameserver 127.0.0.1\n";
        std::ofstream(folder / "nsswitch.conf") << "hosts: files dns\n";
        std::ofstream(folder / "hosts") << "127.0.0.2 sender.bench\n";
        for (const char* name : {"resolv.conf", "nsswitch.conf", "hosts"}) {
            const fs::path over = fs::path("/etc") / name;
            if (::mount((folder / name).c_str(), over.c_str(), nullptr, MS_BIND, nullptr) != 0)
                fail("cannot mount over " + over.string());
            mounted_.push_back(over);
        }
    }
    ~resolver_files() {
        for (const fs::path& over : mounted_) ::umount2(over.c_str(), MNT_DETACH);
    }

  private:
    std::vector<fs::path> mounted_;
};

// --- the peers ------------------------------------------------------------------------------

// A socket bound to address (port 0), to connect from it.
class bound_socket {
  public:
    explicit bound_socket(const std::string& address)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local))
            fail("cannot bind to " + address);
    }
    ~bound_socket() { ::close(fd_); }
    bound_socket(const bound_socket&) = delete;
    bound_socket& operator=(const bound_socket&) = delete;

    unsigned port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    void connect(unsigned port) {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<std::uint16_t>(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0)
            fail("no connection to the receiver");
    }
    // The size header of an empty file, and its acknowledgement back.
    void send_empty_file() {
        keystream_state keystream;
        keystream_seed(keystream);
        const auto header = stream_parts::to_little_endian(stream_parts::size_mask(keystream));
        if (::send(fd_, header.data(), header.size(), MSG_NOSIGNAL) != 8) fail("no header sent");
        char ack = 0;
        if (::recv(fd_, &ack, 1, 0) != 1) throw std::runtime_error("the receiver turned it away");
    }

    // True once the receiver has closed it, within a generous bound.
    bool closed_by_other_side() {
        pollfd entry{fd_, POLLIN, 0};
        char byte = 0;
        return ::poll(&entry, 1, 20000) == 1 && ::recv(fd_, &byte, 1, 0) <= 0;
    }

  private:
    int fd_;
};

std::string stray_address(int i) {
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// The dialog as the run sees it: a socket, a target, the typed number; nothing shown.
class quiet_view final : public transfer_view {
  public:
    quiet_view(std::u16string target, std::u16string typed)
        : file_name_(std::move(target)), peer_number_(std::move(typed)) {
        if (!socket_->Create(0)) fail("no receiver socket");
    }
    run_input run_began() override { return {file_name_, peer_number_, {}}; }
    void message_box(const std::u16string& text) override {
        std::fprintf(stderr, "receiver: %s\n", to_utf8(text).c_str());
    }
    progress_bar& progress() override { return bar_; }
    void renew_socket() override { socket_ = std::make_unique<CSocket>(); }
    CSocket* socket() override { return socket_.get(); }
    unsigned port() const {
        socket_end end;
        if (!local_number(*socket_, end)) fail("no own number");
        return end.port;
    }

  private:
    struct no_bar final : progress_bar {
        void set_pos(int) override {}
    } bar_;
    std::unique_ptr<CSocket> socket_ = std::make_unique<CSocket>();
    std::u16string file_name_, peer_number_;
};

// The reception on a thread of its own; ready once it first waits on its socket.
class receiving {
  public:
    explicit receiving(quiet_view& view) {
        std::promise<void> waiting;
        auto waits = waiting.get_future();
        thread_ = std::thread([this, &view, &waiting] {
            std::once_flag once;
            set_pump_hook([&] { std::call_once(once, [&] { waiting.set_value(); }); });
            const cancel_scope scope(token_);
            run_receive(view);
            set_pump_hook({});
            std::call_once(once, [&] { waiting.set_value(); });
        });
        waits.wait();
    }
    ~receiving() { join(); }
    // Asks the run to give up and gives the time until it has returned, in ms.
    double cancel() {
        const std::int64_t asked = clock_ns();
        token_.request();
        join();
        return ms_between(asked, clock_ns());
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    cancel_token token_;
    std::thread thread_;
};

// After a round the held lookups are answered: their threads end soon, and the next round
// starts with none of them left.
void release_lookups(holding_name_server& names) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        names.release();
        std::this_thread::yield();
    } while ((peer_name_lookups::running() > 0 || own_name_lookup::running() > 0) &&
             std::chrono::steady_clock::now() < give_up);
    names.forget_what_was_asked();
}

// A request at any moment of the wait's pump interval, not in step with it.
void at_a_random_moment() {
    static std::minstd_rand random(std::random_device{}());
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % (2 * pump_interval_ms * 1000)));
}

std::vector<std::string> addresses_of(int strays) {
    std::vector<std::string> addresses;
    for (int i = 0; i < strays; ++i) addresses.push_back(stray_address(i));
    return addresses;
}

struct accept_case {
    const char* what;
    bool by_name;       // the sender typed by its name, else in dotted form
    int strays;         // connections before it, each from an address of its own
    bool same_address;  // one stray from the sender's own address instead
};

// One round: the strays connect, the receiver asks for their names, then the sender connects.
double accept_round(const accept_case& c, holding_name_server& names, const fs::path& folder) {
    bound_socket sender(c.by_name ? "127.0.0.2" : "127.0.0.1");
    const std::string typed =
        (c.by_name ? "sender.bench:" : "127.0.0.1:") + std::to_string(sender.port());
    quiet_view view(from_utf8((folder / "target").string()), from_utf8(typed));
    double taken_ms = 0;
    {
        receiving receiver(view);
        // One after the other, each taken before the next comes, so that none waits for room in
        // the backlog: the first eight have their names asked for, and the lookups hang; the
        // others have no room for a lookup, and are turned away at once.
        std::vector<std::unique_ptr<bound_socket>> strays;
        for (int i = 0; i < c.strays; ++i) {
            const std::string address = c.same_address ? "127.0.0.1" : stray_address(i);
            strays.push_back(std::make_unique<bound_socket>(address));
            strays.back()->connect(view.port());
            const bool taken = i < peer_name_lookups::max_running
                                   ? names.wait_for({address})
                                   : strays.back()->closed_by_other_side();
            if (!taken) throw std::runtime_error("a stray was never taken");
        }
        const std::int64_t connecting = clock_ns();
        sender.connect(view.port());
        sender.send_empty_file();
        taken_ms = ms_between(connecting, clock_ns());
        receiver.join();
    }
    release_lookups(names);
    return taken_ms;
}

// Cancel while eight strays' lookups hang: the session's own token, as the window's Cancel and
// halvik-cli's Ctrl-C request it.
double cancel_round(holding_name_server& names, const fs::path& folder) {
    quiet_view view(from_utf8((folder / "target").string()), u"127.0.0.1:1");
    double taken_ms = 0;
    {
        receiving receiver(view);
        std::vector<std::unique_ptr<bound_socket>> strays;
        for (int i = 0; i < peer_name_lookups::max_running; ++i) {
            strays.push_back(std::make_unique<bound_socket>(stray_address(i)));
            strays.back()->connect(view.port());
        }
        if (!names.wait_for(addresses_of(peer_name_lookups::max_running)))
            throw std::runtime_error("the strays' names were never asked for");
        at_a_random_moment();
        taken_ms = receiver.cancel();
    }
    release_lookups(names);
    return taken_ms;
}

// Cancel in the real receive window, offscreen, from the queued click to the end of the dialog.
double window_cancel_round(holding_name_server& names, const fs::path& folder) {
    receive_file dialog;
    dialog.services().message_box = [](QWidget*, const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    };
    std::int64_t asked = 0;
    std::thread script;
    std::string failure;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.file_name = from_utf8((folder / "target").string());
        dialog.sender_number = u"127.0.0.1:1";
        dialog.UpdateData(false);
        // Timers fire only in the pump of a waiting run.
        QTimer::singleShot(0, &dialog, [&] {
            const unsigned port = static_cast<unsigned>(split_peer_number(dialog.own_number).port);
            script = std::thread([&, port] {
                try {
                    bound_socket stray(stray_address(0));
                    stray.connect(port);
                    if (!names.wait_for({stray_address(0)}))
                        throw std::runtime_error("the stray's name was never asked for");
                    at_a_random_moment();
                    asked = clock_ns();
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog] { dialog.OnCancel(); }, Qt::QueuedConnection);
                } catch (const std::exception& error) {
                    failure = error.what();
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog] { dialog.OnCancel(); }, Qt::QueuedConnection);
                }
            });
        });
        dialog.on_ok();
    });
    dialog.DoModal();
    const std::int64_t closed = clock_ns();
    script.join();
    if (!failure.empty()) throw std::runtime_error(failure);
    release_lookups(names);
    return ms_between(asked, closed);
}

// Ctrl-C to halvik-cli waiting with a stray's lookup hanging, to the end of its process.
double cli_interrupt_round(holding_name_server& names, const fs::path& folder) {
    const std::string config = (folder / "config").string();
    cli_process receiver(
        {HALVIK_CLI, "receive", (folder / "target").string(), "--from", "127.0.0.1:1", "--verbose"},
        {{"XDG_CONFIG_HOME", config}, {"XDG_CONFIG_DIRS", config}});
    receiver.wait_for("твоят номер: ");
    receiver.wait_for("чакам връзка");
    const std::string& said = receiver.output();
    const auto start = said.find("твоят номер: ") + std::strlen("твоят номер: ");
    const std::string number = said.substr(start, said.find('\n', start) - start);
    const unsigned port = static_cast<unsigned>(split_peer_number(from_utf8(number)).port);
    bound_socket stray(stray_address(0));
    stray.connect(port);
    if (!names.wait_for({stray_address(0)}))
        throw std::runtime_error("the stray's name was never asked for");
    at_a_random_moment();
    const std::int64_t asked = clock_ns();
    receiver.signal(SIGINT);
    receiver.wait();
    const double taken = ms_between(asked, clock_ns());
    release_lookups(names);
    return taken;
}

void print(const char* what, const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-58s median %9.2f  min %9.2f  max %9.2f ms  (n=%zu)\n", what, median(values),
                sorted.front(), sorted.back(), values.size());
    std::fflush(stdout);
}

std::vector<int> parse_counts(const std::string& text) {
    std::vector<int> counts;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        counts.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return counts;
}

int run_bench(int argc, char** argv, int rounds, const std::string& only,
              const std::vector<int>& stray_counts) {
    if (!loopback_only())
        throw std::runtime_error(
            "run me in namespaces of my own: unshare -n -m --propagation private ...");
    bring_loopback_up();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AfxSocketInit();
    const scratch_folder scratch("/tmp");
    fs::create_directories(scratch.path() / "config");
    const resolver_files files(scratch.path());
    holding_name_server names;
    std::printf("cpu: %s; %d rounds; every stray's lookup held until the round ends\n",
                cpu_model().c_str(), rounds);

    if (only.empty() || only == "accept") {
        std::vector<accept_case> cases{
            {"dotted sender after 1 stray from its own address", false, 1, true}};
        for (int strays : stray_counts)
            cases.push_back({"dotted sender after N strays", false, strays, false});
        for (int strays : stray_counts)
            if (strays < peer_name_lookups::max_running)
                cases.push_back({"sender by name after N strays", true, strays, false});
        std::printf("connect to the acknowledged header:\n");
        for (const accept_case& c : cases) {
            std::vector<double> times;
            for (int r = 0; r < rounds; ++r)
                times.push_back(accept_round(c, names, scratch.path()));
            std::string what = c.what;
            if (const auto n = what.find(" N "); n != std::string::npos)
                what.replace(n, 3, " " + std::to_string(c.strays) + " ");
            print(what.c_str(), times);
        }
    }
    if (only.empty() || only == "cancel") {
        std::printf("request to the end of the wait:\n");
        std::vector<double> session, window, cli;
        for (int r = 0; r < rounds; ++r) session.push_back(cancel_round(names, scratch.path()));
        print("the run's cancel, 8 lookups hanging", session);
        for (int r = 0; r < rounds; ++r)
            window.push_back(window_cancel_round(names, scratch.path()));
        print("Cancel in the receive window, 1 lookup hanging", window);
        for (int r = 0; r < rounds; ++r) cli.push_back(cli_interrupt_round(names, scratch.path()));
        print("SIGINT to halvik-cli receive, 1 lookup hanging (to its exit)", cli);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    std::string only;
    std::vector<int> strays{1, 7, 100};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--strays" && i + 1 < argc) {
            strays = parse_counts(argv[++i]);
        } else {
            std::printf(
                "usage: unshare -n -m --propagation private halvik_wait_bench [--rounds N]\n"
                "           [--only accept|cancel] [--strays N,...]\n"
                "How soon a waiting receiver takes the right sender while the name lookups of\n"
                "the connections before it hang (default strays 1,7,100), and how soon Cancel\n"
                "and SIGINT end such a wait. Needs root.\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    try {
        return run_bench(argc, argv, rounds, only, strays);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvik_wait_bench: %s\n", error.what());
        return 1;
    }
}
