#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sessions/stream_break.h"
#include "sessions/transfer_options.h"

class CSocket;
class progress_bar;

// What the user gave one run, as it stood when OK was pressed.
struct run_input {
    std::u16string file_name;    // the file to send or the target; may be the placeholder
    std::u16string peer_number;  // the other side's number as typed
    transfer_options options;    // the speed modes chosen
    // An open descriptor that a reception writes into in place instead of opening file_name
    // (halvik-cli's standard output); -1 for none.
    int target_descriptor = -1;
};

// What one run of OK tells the window it runs in, in the order it happens, and the little it
// asks of it. The run says what happens; how that shows (which controls, in which order) is
// the view's: the transfer dialogs with their controls, the command-line program on its
// terminal.
class transfer_view {
  public:
    virtual ~transfer_view() = default;

    // The run has begun: the view shows it busy and hands over what the user gave.
    virtual run_input run_began() = 0;
    // The run has ended: the view takes input again. An exit's message may come before or
    // after this, as the exit has it.
    virtual void run_ended() {}
    // A message for the user: in the dialogs a message box, caption "грешка", OK only, no icon.
    virtual void message_box(const std::u16string& text) = 0;
    // The bar the stream moves, which the run also puts back to 0.
    virtual progress_bar& progress() = 0;
    // The run is done with the own socket: a new one in its place, with a new own number.
    virtual void renew_socket() = 0;
    // The own socket the run listens or connects with; may be null.
    virtual CSocket* socket() = 0;

    // A waiting receiver closed a connection that did not come from the typed number: its
    // number as the name service gives it, and in dotted form (equal when it has no name, or
    // when no lookup gave one). Told once for each such connection, once its name is known or
    // no longer awaited: a lookup that never ends delays this, never the wait.
    virtual void connection_turned_away(const std::u16string& looked_up,
                                        const std::u16string& dotted) {
        (void)looked_up;
        (void)dotted;
    }
    // The last connection turned away so far, as much of it as is known: its dotted form as
    // soon as it is closed, and again with its name form when the lookup of that ends.
    virtual void last_turned_away(const std::u16string& looked_up, const std::u16string& dotted) {
        (void)looked_up;
        (void)dotted;
    }
    // A sender's connection is made; socket() is the connected socket.
    virtual void connection_made() {}
    // After the message of a receiver that refused the size its sender announced (and never
    // acknowledged the header): that size, and the room the target had, where known.
    virtual void size_refused(std::uint64_t size, std::optional<std::uint64_t> room) {
        (void)size;
        (void)room;
    }
    // A receiver's file is stored, but its last acknowledgement could not be sent: the sender
    // may not have been told.
    virtual void sender_may_not_know() {}
    // A sender whose connect was refused tries again from the same number: before each pause,
    // the whole seconds left until it gives up; nullopt once the trying is over, either way.
    virtual void connect_retrying(std::optional<unsigned> seconds_left) { (void)seconds_left; }
    // The stream broke off; comes before the message of the exit.
    virtual void stream_broken(const stream_break& why) { (void)why; }
};
