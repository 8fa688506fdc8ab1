#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/peer_number.h"

class QObject;

// The name form of an own number, looked up on a thread of its own, so that a slow or dead
// name service delays nothing but this answer. The answer comes back on the owner's thread;
// one that a later start, or the end of this object, has made stale is dropped.
class own_name_lookup {
  public:
    explicit own_name_lookup(QObject& owner);
    ~own_name_lookup();
    own_name_lookup(const own_name_lookup&) = delete;
    own_name_lookup& operator=(const own_name_lookup&) = delete;

    // answer gets the name form, or nothing when the name service has none.
    void start(const socket_end& dotted, std::function<void(const std::u16string&)> answer);

    // Lookups of any lookup object whose threads have not ended yet. A lookup holds a
    // descriptor or two while it runs, which a count of the process's descriptors must wait for.
    static int running();

  private:
    struct shared;
    std::shared_ptr<shared> shared_;
};
