#include "cli/terminal_view.h"

#include <unistd.h>

#include <cstdio>

#include "cli/socket_messages.h"
#include "cli/stream_break_line.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "core/transfer_stream.h"
#include "platform/connection_setup.h"
#include "platform/socket.h"
#include "platform/terminal.h"
#include "sessions/messages.h"
#include "sessions/own_socket.h"
#include "texts/cli_texts.h"

namespace {

unsigned stderr_columns() {
    // The usual width where the terminal tells none.
    return terminal_columns(STDERR_FILENO).value_or(80);
}

// The name as the progress line shows it: control characters in a file name would move the
// cursor or start an escape sequence, so they show as '?'.
std::string shown_name(const std::u16string& path) {
    const std::string text = to_utf8(path);
    const std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name;
}

}  // namespace

terminal_view::terminal_view(side which, std::u16string file_name, progress_drawing drawing,
                             bool verbose, std::FILE* report)
    : side_(which),
      file_name_(std::move(file_name)),
      drawing_(drawing),
      verbose_(verbose),
      report_(report) {}

terminal_view::~terminal_view() = default;

bool terminal_view::create_socket(unsigned port) {
    own_socket made = make_own_socket(port);
    if (!made.socket) {
        message_box(std::u16string(messages::socket_not_allocated));
        return false;
    }
    socket_ = std::move(made.socket);
    port_ = port;
    if (made.error == 0) return true;
    const int code = made.error;
    std::u16string text(message_for(create_startup_messages, code).value_or(u""));
    // The dialogs never ask for a port, so their table has no text for one in use; and
    // where they stay open, silent, on a code they have no text for, a program that is
    // about to end must say why.
    if (text.empty() && code == WSAEADDRINUSE && port != 0)
        text = from_utf8(cli_texts::port_in_use(port));
    message_box(text.empty() ? socket_error_fallback(code) : text);
    socket_.reset();
    return false;
}

std::u16string terminal_view::own_number() {
    const ::own_number own = look_up_own_number(socket_.get());
    if (own.end) {
        own_end_ = *own.end;
        return own_number_ = own.text;
    }
    if (const auto text = message_for(lookup_messages, own.error))
        message_box(std::u16string(*text));
    return own.text;
}

run_input terminal_view::run_began() {
    return {file_name_, peer_number_, options_, target_descriptor_};
}

void terminal_view::say_own_name() {
    if ((drawing_ != progress_drawing::none || verbose_) && !own_number_.empty())
        own_name_.start(own_end_);
}

void terminal_view::connection_turned_away(const std::u16string& looked_up,
                                           const std::u16string& dotted) {
    print_line(cli_texts::connection_turned_away(to_utf8(looked_up), to_utf8(dotted)));
}

// With two networks the connection may leave from an address other than the outward one that
// the own number shows; the receiver sees, and must have typed, the one it left from.
void terminal_view::connection_made() {
    socket_end end;
    if (own_number_.empty() || !socket_ || !local_number(*socket_, end)) return;
    const std::u16string leaving = format_peer_number(end);
    if (leaving != own_number_)
        print_line(cli_texts::connection_leaves_from(to_utf8(leaving), to_utf8(own_number_)));
}

void terminal_view::size_refused(std::uint64_t size, std::optional<std::uint64_t> room) {
    print_line(cli_texts::size_refused(size, room, size >= implausible_size));
    // This line says what happened to the stream; no other is needed.
    broken_.reset();
}

void terminal_view::sender_may_not_know() {
    print_line(std::string(cli_texts::sender_may_not_know));
}

// Said once, with the whole wait: the trying itself shows only in how long it takes.
void terminal_view::connect_retrying(std::optional<unsigned> seconds_left) {
    if (!seconds_left || retrying_said_) return;
    retrying_said_ = true;
    if (drawing_ != progress_drawing::none || verbose_)
        print_line(
            cli_texts::retrying_connect(to_utf8(peer_number_), options_.connect_wait_seconds));
}

void terminal_view::set_known_size(std::optional<std::uint64_t> size) {
    known_size_ = size;
}

void terminal_view::on_wait() {
    if (meter_) meter_->tick();
    if (side_ != side::receive || waiting_said_ || meter_) return;
    waiting_said_ = true;
    if (drawing_ != progress_drawing::none || verbose_)
        print_line(cli_texts::waiting_for_sender(to_utf8(peer_number_)));
}

void terminal_view::finish(bool succeeded) {
    if (!meter_) return;
    if (!succeeded) {
        meter_->clear();
        return;
    }
    // The bytes the loop carried: at a receiver, what was written, whatever the target is.
    const std::uint64_t bytes = meter_->carried();
    meter_->finish();
    if (!verbose_) return;
    const double seconds = meter_->seconds_since_start();
    std::string line =
        cli_texts::carried_summary(side_ == side::receive, to_utf8(file_name_), bytes);
    if (seconds > 0) {
        line += ", " + format_duration(seconds);
        line += ", " +
                format_bytes(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) +
                "/s";
    }
    std::fprintf(report_, "%s\n", line.c_str());
    std::fflush(report_);
}

std::optional<std::string> terminal_view::stream_break_line() const {
    if (!broken_) return std::nullopt;
    transfer_so_far so_far;
    if (meter_) {
        so_far.size_agreed = meter_->size_agreed();
        so_far.done = meter_->carried();
    }
    const std::optional<std::uint64_t> total = meter_ ? meter_->total() : known_size_;
    so_far.total = total.value_or(0);
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(
        current_dead_connection_limits().unacknowledged);
    return ::stream_break_line(side_ == side::receive, *broken_, so_far, to_utf8(file_name_),
                               static_cast<unsigned>(limit.count()));
}

void terminal_view::message_box(const std::u16string& text) {
    messages_.push_back(text);
    print_line(text);
}

progress_bar& terminal_view::progress() {
    own_name_.seal();
    if (!meter_)
        meter_ = std::make_unique<progress_meter>(drawing_, shown_name(file_name_), known_size_,
                                                  stderr_columns);
    return *meter_;
}

// The dialog replaces its socket so that it is ready for the next run. This program makes
// one run and then ends, so the old socket is closed (which ends the connection) and no new
// one is made: a new number would never be used, and with --port its port may still be held
// by the connection just closed. On a fixed port the other side closes first, so that the
// next run on the same ports meets no TIME_WAIT of this one.
void terminal_view::renew_socket() {
    close_own_socket(socket_, port_);
}

void terminal_view::say(const std::string& line) {
    print_line(cli_texts::joined({cli_texts::program_name, ": ", line}));
}

void terminal_view::print_line(const std::u16string& text) {
    print_line(to_utf8(text));
}

void terminal_view::print_line(const std::string& text) {
    own_name_.seal();
    if (meter_) meter_->clear();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}
