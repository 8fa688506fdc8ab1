/*
 * Builds the hosts by running ip and nft through the shell, with veth pairs joining them to a
 * bridge that sits in a namespace of its own. The constructor makes the bridge, add() hangs a host
 * on it, and the other methods change or query a host by the name add() was given. Commands that
 * go through run() share its state: the first failure is kept as the text and turns availability
 * off.
 */
#include "tests/two_hosts/test_hosts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* wire = "wire";  // the namespace that holds the bridge

// Two hex digits take the number, so 10 gives 02:77:00:00:00:0a, and 255 is the highest that still
// fits.
std::string mac(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "02:77:00:00:00:%02x", number);
    return text;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path) << content;
}

}  // namespace

test_hosts::test_hosts() {
    // Only where in_own_mounts has hidden the machine's own /run/netns and /etc/netns.
    const char* state = std::getenv("HALVIK_TWO_HOSTS");
    if (state == nullptr || std::string(state) != "own") {
        failure_ = "needs root and a mount namespace of its own (in_own_mounts)";
        return;
    }
    available_ = run(std::string("ip netns add ") + wire);
    if (!available_) return;
    namespaces_.push_back(wire);
    run(std::string("ip -n ") + wire + " link set lo up");
    run(std::string("ip -n ") + wire + " link add br0 type bridge");
    run(std::string("ip -n ") + wire + " link set br0 up");
}

test_hosts::~test_hosts() {
    // Newest first, so the bridge's namespace goes last. It has no directory under /etc/netns,
    // which remove_all does not count as an error.
    for (auto name = namespaces_.rbegin(); name != namespaces_.rend(); ++name) {
        run("ip netns del " + *name);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path("/etc/netns") / *name, ignored);
    }
}

// The output is discarded, so the command itself is the whole message. Later failures often follow
// from the first and do not replace it.
bool test_hosts::run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    if (failure_.empty()) failure_ = "failed: " + command;
    available_ = false;
    return false;
}

void test_hosts::add(const std::string& name, int number, const std::string& hosts_lines) {
    if (!available_) return;
    const std::string n = "ip -n " + name + " ";
    const std::string w = std::string("ip -n ") + wire + " ";
    // Linux allows 15 characters in an interface name, which leaves 13 for the host's.
    const std::string port = "v-" + name;
    if (!run("ip netns add " + name)) return;
    // Recorded before the remaining steps, so that the destructor also removes a host that was
    // only half set up.
    namespaces_.push_back(name);
    run(n + "link set lo up");
    run(w + "link add " + port + " type veth peer name eth0 netns " + name);
    run(w + "link set " + port + " master br0 up");
    run(n + "link set eth0 address " + mac(number));
    run(n + "addr add " + address(number) + "/24 dev eth0");
    run(n + "link set eth0 up");
    // Static neighbours both ways, so that nothing waits for ARP.
    for (const auto& [other, other_number] : hosts_) {
        run(n + "neigh replace " + address(other_number) + " lladdr " + mac(other_number) +
            " dev eth0 nud permanent");
        run("ip -n " + other + " neigh replace " + address(number) + " lladdr " + mac(number) +
            " dev eth0 nud permanent");
    }
    // Stored after the loop, so a host never becomes its own neighbour.
    hosts_[name] = number;

    // Its own name service: the hosts file only, and a resolver on itself that nobody answers.
    const std::filesystem::path etc = std::filesystem::path("/etc/netns") / name;
    std::filesystem::create_directories(etc);
    // ip netns exec mounts these files over their namesakes in /etc, so they must exist before a
    // program starts in the host.
    write_file(etc / "hosts", "127.0.0.1 localhost\n" + hosts_lines);
    write_file(etc / "nsswitch.conf", "hosts: files\n");
    write_file(etc / "resolv.conf", "nameserver 127.0.0.1\n");
}

void test_hosts::add_second_network(const std::string& name, int number) {
    const std::string n = "ip -n " + name + " ";
    // Both ends stay in the host; vpn1 is there only to give vpn0 a link.
    run(n + "link add vpn0 type veth peer name vpn1");
    run(n + "addr add 10.99.0." + std::to_string(number) + "/24 dev vpn0");
    run(n + "link set vpn1 up");
    run(n + "link set vpn0 up");
    // Needs vpn0 up. The bridge's /24 route is more specific and still wins for 10.77.0.x.
    run(n + "route add default dev vpn0");
}

void test_hosts::silence_name_service(const std::string& name) {
    const std::filesystem::path etc = std::filesystem::path("/etc/netns") / name;
    write_file(etc / "nsswitch.conf", "hosts: files dns\n");
    // One query can last 5 times 30 seconds. Number 9 must stay unused by add().
    write_file(etc / "resolv.conf", "nameserver 10.77.0.9\noptions timeout:30 attempts:5\n");
    // A neighbour that is never there: the queries go out onto the bridge and nothing answers
    // or reports them undeliverable.
    run("ip -n " + name + " neigh replace 10.77.0.9 lladdr " + mac(9) + " dev eth0 nud permanent");
}

void test_hosts::without_tcp_timestamps(const std::string& name) {
    // The inner sh does the redirection, so that it writes the host's setting and not the one
    // outside.
    run("ip netns exec " + name + " sh -c 'echo 0 > /proc/sys/net/ipv4/tcp_timestamps'");
}

// One nft transaction, so that the cut comes at once in both directions.
void test_hosts::partition(const std::string& name, const std::string& other) {
    run("ip netns exec " + name + " nft '" +
        "add table inet partition; "
        "add chain inet partition in { type filter hook input priority 0; }; "
        "add chain inet partition out { type filter hook output priority 0; }; "
        "add rule inet partition in ip saddr " +
        other +
        " counter drop; "
        "add rule inet partition out ip daddr " +
        other + " counter drop'");
}

void test_hosts::heal(const std::string& name) {
    // The counters go with the table, so dropped_packets() has to be read before this.
    run("ip netns exec " + name + " nft delete table inet partition");
}

std::uint64_t test_hosts::dropped_packets(const std::string& name) const {
    const std::string command = "ip netns exec " + name + " nft list table inet partition";
    FILE* listing = ::popen(command.c_str(), "r");
    if (listing == nullptr) return 0;
    std::uint64_t total = 0;
    char word[256];
    // From "counter packets 12 bytes 720" it takes the 12, and adds up both chains. With no table
    // the listing is empty and the total 0.
    while (std::fscanf(listing, "%255s", word) == 1) {
        unsigned long long packets = 0;
        if (std::string(word) == "packets" && std::fscanf(listing, "%llu", &packets) == 1)
            total += packets;
    }
    ::pclose(listing);
    return total;
}

std::vector<std::string> test_hosts::in(const std::string& name,
                                        std::vector<std::string> argv) const {
    // setpriv and ip each exec the next program in place, so the process id the caller sees is
    // that of the program itself.
    std::vector<std::string> command{SETPRIV_PROGRAM, "--pdeathsig", "KILL", IP_PROGRAM,
                                     "netns",         "exec",        name};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}
