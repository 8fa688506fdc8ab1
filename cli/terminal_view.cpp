#include "cli/terminal_view.h"

#include <unistd.h>

#include <cstdio>

#include "cli/socket_messages.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "platform/socket.h"
#include "platform/terminal.h"
#include "sessions/messages.h"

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
                             bool verbose)
    : side_(which), file_name_(std::move(file_name)), drawing_(drawing), verbose_(verbose) {}

terminal_view::~terminal_view() = default;

bool terminal_view::create_socket(unsigned port) {
    socket_ = std::make_unique<CSocket>();
    if (socket_->Create(port)) return true;
    const int code = WSAGetLastError();
    std::u16string text(message_for(create_startup_messages, code).value_or(u""));
    // The dialogs never ask for a port, so their table has no text for one in use; and
    // where they stay open, silent, on a code they have no text for, a program that is
    // about to end must say why.
    if (text.empty() && code == WSAEADDRINUSE && port != 0)
        text = u"портът " + from_utf8(std::to_string(port)) + u" вече се използва";
    message_box(text.empty() ? socket_error_fallback(code) : text);
    socket_.reset();
    return false;
}

std::u16string terminal_view::own_number() {
    socket_end end;
    if (socket_ && local_number(*socket_, end)) {
        own_end_ = end;
        return own_number_ = format_peer_number(end);
    }
    if (const auto text = message_for(lookup_messages, WSAGetLastError()))
        message_box(std::u16string(*text));
    return u"грешка";
}

void terminal_view::say_own_name() {
    if ((drawing_ != progress_drawing::none || verbose_) && !own_number_.empty())
        own_name_.start(own_end_);
}

void terminal_view::connection_turned_away(const std::u16string& looked_up,
                                           const std::u16string& dotted) {
    std::u16string line = u"отхвърлена връзка от " + looked_up;
    if (looked_up != dotted) line += u" (" + dotted + u")";
    print_line(line);
}

// With two networks the connection may leave from an address other than the outward one that
// the own number shows; the receiver sees, and must have typed, the one it left from.
void terminal_view::connection_made() {
    socket_end end;
    if (own_number_.empty() || !socket_ || !local_number(*socket_, end)) return;
    const std::u16string leaving = format_peer_number(end);
    if (leaving != own_number_)
        print_line(u"връзката излиза от " + leaving + u", а не от " + own_number_ +
                   u": получателят вижда номера " + leaving);
}

void terminal_view::set_known_size(std::optional<std::uint64_t> size) {
    known_size_ = size;
}

void terminal_view::on_wait() {
    if (meter_) meter_->tick();
    if (side_ != side::receive || waiting_said_ || bytes_carried() > 0) return;
    waiting_said_ = true;
    if (drawing_ != progress_drawing::none || verbose_)
        print_line(u"чакам връзка от изпращача " + peer_number_);
}

void terminal_view::finish(bool succeeded) {
    if (!meter_) return;
    if (!succeeded) {
        meter_->clear();
        return;
    }
    const std::uint64_t bytes = known_size_.value_or(bytes_carried());
    meter_->finish(bytes);
    if (!verbose_) return;
    const double seconds = meter_->seconds_since_start();
    std::string line = side_ == side::receive ? "получен: " : "изпратен: ";
    line += to_utf8(file_name_) + ", " + std::to_string(bytes) + " байта";
    if (seconds > 0) {
        line += ", " + format_duration(seconds);
        line += ", " +
                format_bytes(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) +
                "/s";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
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
// by the connection just closed.
void terminal_view::renew_socket() {
    if (socket_) socket_->Close();
    socket_.reset();
}

void terminal_view::print_line(const std::u16string& text) {
    own_name_.seal();
    if (meter_) meter_->clear();
    std::fprintf(stderr, "%s\n", to_utf8(text).c_str());
    std::fflush(stderr);
}
