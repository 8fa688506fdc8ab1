#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/connection_wait.h"

// The names that the name service gives for the addresses of the connections a waiting
// receiver takes, each looked up on a thread of its own: a name server that never answers
// then holds up nothing but the answers for the addresses it was asked about. An address is
// looked up once at a time, and the name an answer gave is kept for the object's life. At most
// max_running lookups run at once in the whole process, counting those whose owner has gone.
class peer_name_lookups {
  public:
    static constexpr int max_running = 8;

    struct answer {
        std::u16string address;              // in dotted form
        std::optional<std::u16string> name;  // the name service's host text; none if it failed
    };

    peer_name_lookups();
    // Drops every answer still to come, never waiting for a lookup.
    ~peer_name_lookups();
    peer_name_lookups(const peer_name_lookups&) = delete;
    peer_name_lookups& operator=(const peer_name_lookups&) = delete;

    // The host text an earlier answer gave for address.
    std::optional<std::u16string> known_name(const std::u16string& address) const;
    // Starts a lookup of address, or finds one under way already. False when none can run:
    // max_running are under way, no thread can be had, or nothing could wake the wait.
    bool look_up(const std::u16string& address);
    // Raised when an answer has come.
    const wake_flag& answered() const noexcept { return answered_; }
    // The answers that came since the last call, in the order they came. Takes the flag down.
    std::vector<answer> take_answers();

    // Lookups of any owner whose threads have not ended yet. A lookup holds a descriptor of the
    // name service's while it runs, which a count of the process's descriptors must wait for.
    static int running();
    // Waits at most patience for running() to come to 0; false if it did not.
    static bool wait_until_none_running(std::chrono::milliseconds patience);

  private:
    struct shared;
    wake_flag answered_;
    std::shared_ptr<shared> shared_;
    std::set<std::u16string> under_way_;
    std::map<std::u16string, std::u16string> known_;
};
