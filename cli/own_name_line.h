#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/peer_number.h"
#include "sessions/own_name_lookup.h"

// The line "твоят номер по име: …" on standard error: the name form of the own number, looked
// up on the side (own_name_lookup) so that a slow or dead name service holds up nothing. It
// comes as soon as the name is known, but only before every other line: once seal() has been
// called (before anything else goes to standard error) a later answer is dropped.
class own_name_line {
  public:
    own_name_line();
    ~own_name_line();
    own_name_line(const own_name_line&) = delete;
    own_name_line& operator=(const own_name_line&) = delete;

    // Nothing is printed when the name service has no name, only the dotted form again.
    void start(const socket_end& dotted);
    void seal();
    // Waits at most patience for the answer (less once stop() says so), then seals: a prompt
    // that follows must not be cut in two by a late line.
    void settle(std::chrono::milliseconds patience, const std::function<bool()>& stop);

  private:
    struct state;
    std::shared_ptr<state> state_;
    own_name_lookup lookup_;
};
