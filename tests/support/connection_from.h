#pragma once

#include <string>

// A connection to 127.0.0.1:port from another loopback address (all of 127.0.0.0/8 is this
// machine's), for a peer that must come from an address of its own: one that the name service
// names, or one that it is never able to.
class connection_from {
  public:
    connection_from(const std::string& address, unsigned port);
    ~connection_from();
    connection_from(const connection_from&) = delete;
    connection_from& operator=(const connection_from&) = delete;

    bool connected() const noexcept { return connected_; }
    // Its own port, as the receiver sees it.
    unsigned port() const;
    // True once the other side has closed it (in order or with a reset); false if it has not
    // within the (generous) bound.
    bool closed_by_other_side();

  private:
    int fd_ = -1;
    bool connected_ = false;
};
