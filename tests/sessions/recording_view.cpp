/*
 * Turns what a run reports into plain values that tests compare afterwards. Messages, bar
 * positions, renewals and the run's start and end share the events list, which keeps their order;
 * connections turned away go only to lists of their own. run_began hands the run its input, and
 * renew_socket replaces the socket the view owns.
 */
#include "tests/sessions/recording_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"
#include "platform/winsock.h"
#include "tests/sessions/loopback.h"

recording_view::recording_view(std::u16string file_name, std::u16string peer_number)
    : file_name_(std::move(file_name)),
      peer_number_(std::move(peer_number)),
      socket_(std::make_unique<CSocket>()) {
    // Port 0 leaves the choice to the system, so tests ask own_port for the number.
    EXPECT_TRUE(socket_->Create(0));
}

run_input recording_view::run_began() {
    events.push_back("began");
    return {file_name_, peer_number_, chosen_options};
}

void recording_view::run_ended() {
    events.push_back("ended");
}

void recording_view::message_box(const std::u16string& text) {
    messages.push_back(to_utf8(text));
    events.push_back("message " + messages.back());
}

void recording_view::renew_socket() {
    ++renewals;
    events.push_back("renew");
    // The assignment destroys the old socket, so a pointer taken from socket() earlier must not be
    // used after this.
    socket_ = std::make_unique<CSocket>();
    EXPECT_TRUE(socket_->Create(0));
}

namespace {

std::string both_forms(const std::u16string& looked_up, const std::u16string& dotted) {
    if (looked_up == dotted) return to_utf8(dotted);
    return to_utf8(looked_up) + " (" + to_utf8(dotted) + ")";
}

}  // namespace

void recording_view::connection_turned_away(const std::u16string& looked_up,
                                            const std::u16string& dotted) {
    turned_away.push_back(both_forms(looked_up, dotted));
    if (after_turned_away) after_turned_away();
}

void recording_view::last_turned_away(const std::u16string& looked_up,
                                      const std::u16string& dotted) {
    last_shown.push_back(both_forms(looked_up, dotted));
}

void recording_view::recording_bar::set_pos(int position) {
    view_.positions.push_back(position);
    view_.events.push_back("pos " + std::to_string(position));
}

unsigned recording_view::own_port() const {
    return local_port(*socket_);
}

std::u16string recording_view::own_number() const {
    return loopback_number(own_port());
}

std::size_t position_of(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<std::size_t>(std::ranges::find(events, event) - events.begin());
}
