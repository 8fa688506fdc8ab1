#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/peer_number.h"
#include "platform/socket.h"
#include "sessions/peer_name_lookups.h"

class transfer_view;

// Decides, for each connection a waiting receiver accepts, whether it comes from the typed
// sender number, and tells the view of every one it turns away. The dotted address decides
// at once where it can: it matches, or the typed host is in dotted form. Otherwise the
// connection is held open while its address's name is looked up beside the wait, and its
// answer decides it. A typed number in dotted form still has each turned-away connection's
// name looked up, to be told; the connection itself is closed at once.
class connection_sorter {
  public:
    // Connections at most held open or awaiting their name, beyond those the lookups need.
    static constexpr std::size_t max_awaiting = 64;

    connection_sorter(const typed_peer_number& sender, transfer_view& view);
    // Every connection turned away whose name has not come is told in dotted form; those still
    // held are closed.
    ~connection_sorter();
    connection_sorter(const connection_sorter&) = delete;
    connection_sorter& operator=(const connection_sorter&) = delete;

    // A connection just accepted: true when it is the sender's, left in connection. Otherwise
    // connection is emptied: closed at once, or held until its name decides it.
    bool take(std::unique_ptr<CSocket>& connection);
    // The connections whose names have come are decided: the sender's, if it is among them.
    std::unique_ptr<CSocket> take_answers();
    // Raised when a name has come.
    const wake_flag& answered() const noexcept { return lookups_.answered(); }

  private:
    struct awaiting {
        socket_end dotted;
        std::unique_ptr<CSocket> connection;  // held until its name decides; null once closed
        std::uint64_t turn;                   // when it was turned away, for a closed one
    };

    bool from_sender(const std::u16string& name, unsigned port) const;
    // The connection turned away, with its name where one is known.
    void turned_away(const socket_end& dotted, const std::optional<std::u16string>& name);
    void show_last(const socket_end& dotted, const std::optional<std::u16string>& name);

    typed_peer_number sender_;
    bool typed_dotted_;
    transfer_view& view_;
    peer_name_lookups lookups_;
    std::multimap<std::u16string, awaiting> awaiting_;  // by address
    std::uint64_t turns_ = 0;                           // connections turned away so far
};
