#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sessions/stream_break.h"
#include "sessions/transfer_options.h"

class CSocket;
class progress_bar;

// What one run of OK needs of the dialog it runs in. The transfer dialogs implement it with
// their controls; the command-line program with its terminal.
class transfer_view {
  public:
    virtual ~transfer_view() = default;

    // GetDlgItem(id)->EnableWindow / ShowWindow.
    virtual void enable_control(int id, bool enable) = 0;
    virtual void show_control(int id, bool show) = 0;
    // UpdateData(TRUE) when save_and_validate, UpdateData(FALSE) otherwise.
    virtual void update_data(bool save_and_validate) = 0;
    // A message box owned by the dialog: caption "грешка", OK only, no icon.
    virtual void message_box(const std::u16string& text) = 0;
    virtual progress_bar& progress() = 0;
    virtual void renew_socket() = 0;

    // The dialog's members.
    virtual std::u16string& file_name() = 0;
    virtual std::u16string& peer_number() = 0;        // sender_number / recipient_number
    virtual std::u16string& peer_number_label() = 0;  // sender_label / recipient_label
    virtual CSocket* socket() = 0;                    // may be null

    // The speed modes the user chose; the defaults unless overridden.
    virtual transfer_options options() const { return {}; }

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
    // An open descriptor that a reception writes into in place instead of opening file_name
    // (halvik-cli's standard output); -1 for none.
    virtual int target_descriptor() const { return -1; }
};
