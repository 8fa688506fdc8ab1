#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/own_name_line.h"
#include "cli/progress_meter.h"
#include "sessions/transfer_view.h"

class CSocket;

// The transfer dialog's side of a run, on a terminal: messages go to standard error, and the
// progress bar becomes a line there.
class terminal_view : public transfer_view {
  public:
    enum class side { receive, send };

    // drawing: how the progress line is drawn on standard error (none when it is no
    // terminal; then the waiting line only with verbose); verbose: the waiting line, and a
    // closing summary on report (standard output, or standard error when the file goes to
    // standard output).
    terminal_view(side which, std::u16string file_name, progress_drawing drawing, bool verbose,
                  std::FILE* report);
    ~terminal_view() override;

    // Creates the own socket on port (0: the system chooses). False after the message the
    // dialog would show, on standard error.
    bool create_socket(unsigned port);
    // The own number, or "грешка" after the message the dialog would show.
    std::u16string own_number();
    // The name form of the own number on standard error, when the name service has one and
    // the waiting line would be shown too; looked up on the side (own_name_line).
    void say_own_name();
    // Before a prompt: the name line comes now or not at all.
    void settle_own_name(const std::function<bool()>& stop) {
        own_name_.settle(std::chrono::milliseconds(500), stop);
    }

    // The file's size, known to a sender before the loop says it.
    void set_known_size(std::optional<std::uint64_t> size);
    // The reception goes into this open descriptor, in place, instead of a file.
    void set_target_descriptor(int descriptor) { target_descriptor_ = descriptor; }
    // Called while a socket call waits: says once that the receiver is waiting.
    void on_wait();
    // Ends the progress line: after a success it stays, at 100%; with verbose, a summary of
    // what was carried goes to standard output.
    void finish(bool succeeded);
    // One of the program's own lines on standard error, "halvik-cli: " first, on a line of
    // its own even while the progress line is drawn.
    void say(const std::string& line);
    // The speed modes of this run, from the settings and the command line.
    void set_options(const transfer_options& options) { options_ = options; }
    const transfer_options& options() const noexcept { return options_; }
    // The other side's number, as the user gave it.
    std::u16string& peer_number() { return peer_number_; }

    const std::vector<std::u16string>& messages() const noexcept { return messages_; }
    std::uint64_t bytes_carried() const noexcept { return meter_ ? meter_->carried() : 0; }
    // What happened to a stream that broke off, as a line of its own; nothing when none did.
    std::optional<std::string> stream_break_line() const;

    // transfer_view
    run_input run_began() override;
    void message_box(const std::u16string& text) override;
    progress_bar& progress() override;
    void renew_socket() override;
    CSocket* socket() override { return socket_.get(); }
    void connection_turned_away(const std::u16string& looked_up,
                                const std::u16string& dotted) override;
    void connection_made() override;
    void size_refused(std::uint64_t size, std::optional<std::uint64_t> room) override;
    void sender_may_not_know() override;
    void stream_broken(const stream_break& why) override { broken_ = why; }
    void connect_retrying(std::optional<unsigned> seconds_left) override;

  private:
    void print_line(const std::u16string& text);
    void print_line(const std::string& text);  // UTF-8

    side side_;
    std::u16string file_name_;
    std::u16string peer_number_;
    std::u16string own_number_;
    socket_end own_end_;
    own_name_line own_name_;
    std::unique_ptr<CSocket> socket_;
    unsigned port_ = 0;  // the port socket_ was created on; 0: the system chose
    progress_drawing drawing_;
    bool verbose_;
    std::FILE* report_;
    int target_descriptor_ = -1;
    std::optional<stream_break> broken_;
    transfer_options options_;
    bool waiting_said_ = false;
    bool retrying_said_ = false;
    std::optional<std::uint64_t> known_size_;
    std::unique_ptr<progress_meter> meter_;
    std::vector<std::u16string> messages_;
};
