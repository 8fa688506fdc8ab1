#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Test hosts on one machine: network namespaces on a private bridge, each with its own
// address (10.77.0.N) and its own hosts file. Made by the constructor, removed by the
// destructor; nothing in them reaches any address outside them. Needs root and a mount
// namespace of the test's own (in_own_mounts), else available() is false.
class test_hosts {
  public:
    test_hosts();
    ~test_hosts();
    test_hosts(const test_hosts&) = delete;
    test_hosts& operator=(const test_hosts&) = delete;

    bool available() const noexcept { return available_; }
    const std::string& failure() const noexcept { return failure_; }

    // A host with address 10.77.0.number and hosts_lines after the localhost line.
    void add(const std::string& name, int number, const std::string& hosts_lines);
    // A second network on the host that takes the default route (a VPN, say): the own number
    // then shows its address, 10.99.0.number, while connections to the bridge leave from
    // the bridge address.
    void add_second_network(const std::string& name, int number);
    // The host's name service asks a name server (10.77.0.9, on the bridge) that never
    // answers, for whatever its hosts file does not hold; each lookup then takes minutes.
    void silence_name_service(const std::string& name);
    // TCP without timestamps on the host, as Windows has it by default. A TIME_WAIT then keeps
    // the connecting side from using the same four addresses again.
    void without_tcp_timestamps(const std::string& name);
    // Drops everything between the host and the address, both ways, counting what it drops;
    // heal takes that away again.
    void partition(const std::string& name, const std::string& address);
    void heal(const std::string& name);
    std::uint64_t dropped_packets(const std::string& name) const;

    // argv run inside the host, killed should the test itself die.
    std::vector<std::string> in(const std::string& name, std::vector<std::string> argv) const;

    static std::string address(int number) { return "10.77.0." + std::to_string(number); }

  private:
    bool run(const std::string& command);

    bool available_ = false;
    std::string failure_;
    std::vector<std::string> namespaces_;
    std::map<std::string, int> hosts_;
};
