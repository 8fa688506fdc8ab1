#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/peer_number.h"

// The name form of an own number, looked up on a thread of its own, so that a slow or dead
// name service holds up nothing but this answer. The dialogs show it as a tooltip, halvik-cli
// as a line; both only while the number is still the one shown.
class own_name_lookup {
  public:
    // The name form, or nothing when the name service has no name other than the dotted one.
    // Called on the lookup's thread while drop() waits for it, so it must not call this
    // object.
    using answer = std::function<void(const std::optional<socket_end>& named)>;

    own_name_lookup();
    // Drops every answer still to come.
    ~own_name_lookup();
    own_name_lookup(const own_name_lookup&) = delete;
    own_name_lookup& operator=(const own_name_lookup&) = delete;

    // Makes every earlier lookup's answer stale: only the latest start is answered.
    void start(const socket_end& dotted, answer on_answer);
    // No lookup started so far is answered after this returns; one being answered is waited
    // for.
    void drop();

    // Lookups of any lookup object whose threads have not ended yet. A lookup holds a
    // descriptor or two while it runs, which a count of the process's descriptors must wait for.
    static int running();
    // Waits at most patience for running() to come to 0; false if it did not.
    static bool wait_until_none_running(std::chrono::milliseconds patience);

  private:
    struct shared;
    std::shared_ptr<shared> shared_;
};
