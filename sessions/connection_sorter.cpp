/*
 * Sorts accepted connections into the sender's, which go back to the caller, and the rest, which
 * are closed and reported to the view. What the address or an already known name cannot settle is
 * parked in awaiting_ under its address, and take_answers settles it once the name lookup ends.
 * The view is used up to the destructor, so it must outlive the sorter.
 */
#include "sessions/connection_sorter.h"

#include "sessions/transfer_view.h"

namespace {

std::u16string number_with(const std::optional<std::u16string>& name, const socket_end& dotted) {
    return format_peer_number({name.value_or(dotted.host), dotted.port});
}

}  // namespace

connection_sorter::connection_sorter(const typed_peer_number& sender, transfer_view& view)
    : sender_(sender), typed_dotted_(in_dotted_form(sender.host)), view_(view) {}

connection_sorter::~connection_sorter() {
    for (const auto& [address, waiting] : awaiting_)
        if (!waiting.connection)
            view_.connection_turned_away(format_peer_number(waiting.dotted),
                                         format_peer_number(waiting.dotted));
}

bool connection_sorter::from_sender(const std::u16string& name, unsigned port) const {
    return peer_matches(socket_end{name, port}, sender_);
}

bool connection_sorter::take(std::unique_ptr<CSocket>& connection) {
    socket_end dotted;
    // A connection that has no remote end any more is gone already, with nothing to tell.
    if (!peer_dotted_address(*connection, dotted)) {
        connection.reset();
        return false;
    }
    if (peer_matches(dotted, sender_)) return true;
    if (const auto name = lookups_.known_name(dotted.host)) {
        if (!typed_dotted_ && from_sender(*name, dotted.port)) return true;
        connection.reset();
        turned_away(dotted, name);
        return false;
    }
    // With 64 entries parked, look_up is not even called, so no lookup starts without an entry to
    // receive its answer.
    const bool awaits = awaiting_.size() < max_awaiting && lookups_.look_up(dotted.host);
    if (awaits && !typed_dotted_) {
        awaiting_.emplace(dotted.host, awaiting{dotted, std::move(connection), 0});
        return false;
    }
    connection.reset();
    if (!awaits) {
        turned_away(dotted, std::nullopt);
        return false;
    }
    // Its name is told when it comes; the window shows the number at once.
    awaiting_.emplace(dotted.host, awaiting{dotted, nullptr, ++turns_});
    show_last(dotted, std::nullopt);
    return false;
}

// One answer settles every entry parked under its address. Only the first match is handed over; a
// later one is closed and reported like a stranger's.
std::unique_ptr<CSocket> connection_sorter::take_answers() {
    std::unique_ptr<CSocket> found;
    for (const peer_name_lookups::answer& came : lookups_.take_answers()) {
        const auto [first, last] = awaiting_.equal_range(came.address);
        for (auto it = first; it != last; ++it) {
            awaiting& waiting = it->second;
            if (!waiting.connection) {
                view_.connection_turned_away(number_with(came.name, waiting.dotted),
                                             format_peer_number(waiting.dotted));
                // A late name may change the display only while its connection is still the latest
                // turned away: if this one had turn 3 and another has since taken turn 4, the
                // window keeps the other.
                if (waiting.turn == turns_) show_last(waiting.dotted, came.name);
            } else if (!found && came.name && from_sender(*came.name, waiting.dotted.port)) {
                found = std::move(waiting.connection);
            } else {
                waiting.connection.reset();
                turned_away(waiting.dotted, came.name);
            }
        }
        // The found entry must go too: with its connection moved out it looks like a closed one,
        // which the destructor would report as turned away.
        awaiting_.erase(first, last);
    }
    return found;
}

void connection_sorter::turned_away(const socket_end& dotted,
                                    const std::optional<std::u16string>& name) {
    // Counted before the view is told, so names still to come for earlier connections no longer
    // replace this one in the window.
    ++turns_;
    view_.connection_turned_away(number_with(name, dotted), format_peer_number(dotted));
    show_last(dotted, name);
}

void connection_sorter::show_last(const socket_end& dotted,
                                  const std::optional<std::u16string>& name) {
    view_.last_turned_away(number_with(name, dotted), format_peer_number(dotted));
}
