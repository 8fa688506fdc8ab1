// halvik-cli: one file from a terminal, with the dialogs' own run of OK.
// Command line -> settings -> (send) the file checked -> own socket and number -> the other
// side's number -> run_receive / run_send (sessions/) through a terminal_view -> exit status
// from how the run ended.

#include <unistd.h>
#ifdef __GLIBC__
#include <libintl.h>
#endif
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/line_input.h"
#include "cli/options.h"
#include "cli/peer_number_check.h"
#include "cli/socket_messages.h"
#include "cli/speed_hints.h"
#include "cli/terminal_view.h"
#include "core/keystream.h"
#include "core/stream_timing.h"
#include "core/text.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/path_checks.h"
#include "platform/private_file.h"
#include "platform/pump.h"
#include "platform/readable_file.h"
#include "platform/round_trip.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "platform/terminal.h"
#include "sessions/messages.h"
#include "sessions/receive_session.h"
#include "sessions/receive_target_check.h"
#include "sessions/send_session.h"
#include "settings/settings_files.h"
#include "settings/start_value_file.h"
#include "settings/start_value_setting.h"
#include "settings/transfer_settings.h"
#include "texts/cli_help_text.h"
#include "texts/cli_texts.h"

namespace {

cancel_token interrupt_token;
// Whether standard output could be written to as the program started: a closed one gets
// /dev/null in its place, which a reception into "-" must not take for it.
int standard_output_error = 0;

void put(std::string_view text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// One of the program's own lines on standard error.
void say(std::string_view line) {
    put(cli_texts::joined({cli_texts::program_name, ": ", line, "\n"}), stderr);
}

int usage_error(std::string_view why) {
    put(cli_texts::joined({cli_texts::program_name, ": ", why, "\n", cli_texts::usage_hint, "\n"}),
        stderr);
    return exit_bad_usage;
}

// The dialogs hold full paths; a relative one would also let a file named like the
// placeholder ("запази", "отвори") pass for no choice at all.
std::string full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// A typed text as a line may show it: a control character would move the cursor.
std::string shown_text(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

// Asks until a line holds a number that can be waited for or connected to; spaces around a
// pasted number are no part of it. The prompt goes to standard error, so that standard output
// carries only what a script reads.
line_read ask_peer_number(const char* prompt, std::string& number) {
    for (;;) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        std::string line;
        const line_read read = read_line(line, interrupt_token);
        // A terminal echoes the answer and its line end; from a pipe, the prompt's line is
        // ended here, so that what comes next starts a line of its own.
        if (read == line_read::got && !is_terminal(STDIN_FILENO)) std::fputc('\n', stderr);
        if (read != line_read::got) return read;
        if (trimmed(line).empty()) continue;
        if (const auto usable = well_formed_peer_number(line)) {
            number = *usable;
            return line_read::got;
        }
        say(cli_texts::not_a_peer_number(shown_text(trimmed(line))));
    }
}

// Why the setting's start value cannot be used.
std::string start_value_refusal(const loaded_start_value& loaded) {
    using refusal = loaded_start_value::refusal;
    if (loaded.why == refusal::no_text) return std::string(cli_texts::start_value_no_text);
    if (loaded.why == refusal::unsure) return std::string(cli_texts::start_value_unsure);
    switch (loaded.parsed.error) {
        case start_value_error::not_64_hex_digits:
            break;
        case start_value_error::position_255_set:
            return std::string(cli_texts::start_value_position_255);
        case start_value_error::degenerate:
            return std::string(cli_texts::start_value_degenerate);
        case start_value_error::short_cycle:
            return cli_texts::start_value_repeats(loaded.parsed.repeat_bytes);
    }
    return std::string(cli_texts::start_value_not_64_digits);
}

// A private start value is a secret; a file that others can read gives it away.
void warn_if_exposed(const loaded_start_value& loaded) {
    if (loaded.result != loaded_start_value::state::in_force) return;
    if (start_value_in_force() == default_start_value()) return;
    if (!readable_by_others(loaded.file)) return;
    say(cli_texts::settings_file_exposed(loaded.file));
}

// An unusable speed setting leaves the plain transfer; the user should know it did.
void warn_about(const transfer_settings& settings) {
    for (const setting_warning& warning : settings.warnings)
        say(cli_texts::invalid_setting(warning.key));
}

// Why the file to send cannot be sent; nothing when it can. A FIFO, a socket or a character
// device has no length to send.
std::optional<std::string> why_unsendable(const std::string& path) {
    const source_check check = check_source_file(path);
    switch (check.result) {
        case source_check::outcome::readable:
            return std::nullopt;
        case source_check::outcome::not_a_file:
            return std::string(cli_texts::not_a_regular_file);
        case source_check::outcome::system_error:
            break;
    }
    return system_error_text(check.error);
}

// Why a reception cannot write its file; nothing when it can, as far as can be told without
// opening it.
std::optional<std::string> why_unwritable(const std::string& path, bool to_standard_output) {
    if (to_standard_output) {
        if (standard_output_error == 0) return std::nullopt;
        return system_error_text(standard_output_error);
    }
    const target_check check = check_receive_target(path);
    switch (check.result) {
        case target_check::outcome::usable:
            return std::nullopt;
        case target_check::outcome::replaced_only_by_owner:
            return std::string(cli_texts::replaced_only_by_owner);
        case target_check::outcome::system_error:
            break;
    }
    return system_error_text(check.error);
}

// The local file is looked at before anything is asked or opened, as terminal tools do.
bool file_is_usable(const std::optional<std::string>& why_not, const std::string& path,
                    terminal_view& view) {
    if (!why_not) return true;
    view.message_box(std::u16string(messages::file_cannot_be_opened));
    say(cli_texts::about_file(path, *why_not));
    return false;
}

// After a run that failed, what the dialog's message leaves out: what the system said, or
// what happened on the connection. A local file that passed the look before the run and
// failed in it says why it does now.
void say_why(const terminal_view& view, run_exit taken, const std::string& path, bool receiving,
             bool to_standard_output) {
    if (const auto line = view.stream_break_line()) {
        say(*line);
        return;
    }
    if (taken != run_exit::file_cannot_be_opened) return;
    std::optional<std::string> why_not =
        receiving ? why_unwritable(path, to_standard_output) : why_unsendable(path);
    if (!why_not && receiving) {
        const auto reached = followed_status(path);
        const bool pipe = reached.status && reached.status->type == file_status::kind::fifo;
        why_not = std::string(pipe ? cli_texts::pipe_without_reader : cli_texts::cannot_be_written);
    }
    if (why_not) say(cli_texts::about_file(path, *why_not));
}

progress_drawing drawing_for_stderr() {
    if (!is_terminal(STDERR_FILENO)) return progress_drawing::none;
    // A terminal that does not say what it is may not know the sequences either.
    const char* term = std::getenv("TERM");
    if (!term || *term == '\0' || std::string(term) == "dumb") return progress_drawing::plain;
    return progress_drawing::escapes;
}

int new_start_value(const cli_options& options) {
    const std::optional<keystream_words> value = random_start_value();
    if (!value) {
        say(cli_texts::no_random_bytes);
        return exit_local_file;
    }
    const std::string text = format_start_value(*value);
    if (options.write) {
        // The other machine keeps the value it has: a new one here would part the two.
        if (!options.force)
            if (const auto held = file_with_other_private_start_value(*value)) {
                say(cli_texts::about_file(*held, cli_texts::other_private_start_value));
                return exit_bad_usage;
            }
        const std::string path = user_settings_file();
        const start_value_write written = write_start_value(path, text);
        switch (written.result) {
            case start_value_written::written:
                say(cli_texts::start_value_written_to(path));
                break;
            case start_value_written::file_error:
                say(cli_texts::about_file(path, system_error_text(written.error)));
                return exit_local_file;
            case start_value_written::not_read_back:
                say(cli_texts::about_file(path, cli_texts::start_value_not_read_back));
                return exit_local_file;
        }
    }
    std::printf("%s\n", text.c_str());
    return exit_success;
}

int run(const cli_options& options) {
    const loaded_start_value loaded = load_start_value_setting();
    if (loaded.result == loaded_start_value::state::invalid) {
        std::fprintf(stderr, "%s\n", to_utf8(messages::start_value_invalid).c_str());
        say(cli_texts::about_file(loaded.file, start_value_refusal(loaded)));
        return exit_bad_usage;
    }
    warn_if_exposed(loaded);
    const transfer_settings settings = read_transfer_settings();
    warn_about(settings);

    const bool receiving = options.command == cli_command::receive;
    // The file's bytes alone go to standard output; what the program says goes beside them.
    const bool to_standard_output = receiving && options.file == standard_output_name;
    std::FILE* const report = to_standard_output ? stderr : stdout;
    const std::string path = to_standard_output ? options.file : full_path(options.file);
    terminal_view view(receiving ? terminal_view::side::receive : terminal_view::side::send,
                       from_utf8(path), drawing_for_stderr(), options.verbose, report);
    if (to_standard_output) view.set_target_descriptor(STDOUT_FILENO);
    // The settings first, the command line's flags over them.
    view.set_options(with_command_line(settings.options, options));
    const std::optional<std::string> why_not =
        receiving ? why_unwritable(path, to_standard_output) : why_unsendable(path);
    if (!file_is_usable(why_not, path, view)) return exit_local_file;

    AfxSocketInit();
    abandon_on_interrupt(interrupt_token);

    // --port over the settings' fixed port; the port, once bound, is the view's for its run.
    if (!view.create_socket(options.port.value_or(settings.port))) return exit_network;
    std::fprintf(report, "%s %s\n", to_utf8(messages::own_number_caption).c_str(),
                 to_utf8(view.own_number()).c_str());
    std::fflush(report);
    view.say_own_name();

    std::string number;
    if (options.peer_number) {
        number = *options.peer_number;
    } else {
        view.settle_own_name([] { return interrupt_token.requested(); });
        const std::string prompt = to_utf8(receiving ? messages::sender_number_caption
                                                     : messages::recipient_number_caption) +
                                   " ";
        switch (ask_peer_number(prompt.c_str(), number)) {
            case line_read::got:
                break;
            case line_read::interrupted:
                std::fputc('\n', stderr);  // the prompt's line is left unfinished
                return exit_status(cli_result::abandoned, interrupt_signal());
            case line_read::end_of_input:
                return usage_error(receiving ? cli_texts::no_sender_number_typed
                                             : cli_texts::no_recipient_number_typed);
        }
    }
    view.peer_number() = from_utf8(number);

    if (!receiving) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) view.set_known_size(size);
    }

    // Signals wake every wait through the token, so a wait for the sender or for the first
    // bytes sleeps until something happens. Once bytes flow, the progress line is redrawn
    // every second, also while they stall.
    set_pump_hook(
        [&view] {
            view.on_wait();
            if (view.bytes_carried() > 0) set_pump_interval(1000);
        },
        pump_wait_until_woken);
    speed_hints hints(
        view.options(), [&view](const std::string& line) { view.say(line); },
        [&view]() -> std::optional<std::chrono::microseconds> {
            if (!view.socket()) return std::nullopt;
            return smallest_round_trip(*view.socket());
        });
    run_exit taken;
    {
        cancel_scope scope(interrupt_token);
        stream_listening listening(hints);
        taken = receiving ? run_receive(view) : run_send(view);
    }
    set_pump_hook({});

    const cli_result result = result_of(taken);
    // The dialog says nothing on a socket error code it has no text for; a program that ends
    // must say why.
    if (result == cli_result::network && view.messages().empty())
        if (const int code = WSAGetLastError()) view.message_box(socket_error_fallback(code));
    if (result == cli_result::network || result == cli_result::local_file)
        say_why(view, taken, path, receiving, to_standard_output);

    view.finish(result == cli_result::success);
    // An abandoned run leaves a flush to the disk that it could not wait for; the program
    // ends once the disk has done it, and says why it has not ended yet.
    if (given_up_flush_pending()) say(cli_texts::waiting_for_the_disk);
    wait_for_flush_threads();
    // A cancelled run came from a signal; SIGINT when it cannot be told which.
    return exit_status(result, interrupt_signal() ? interrupt_signal() : SIGINT);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened.
    standard_output_error = descriptor_write_error(STDOUT_FILENO);
    fill_closed_standard_descriptors();
    // The system's reasons (why a file cannot be read) in the user's language, in UTF-8 as
    // every other line, whatever the locale's character set.
    std::setlocale(LC_MESSAGES, "");
#ifdef __GLIBC__
    bind_textdomain_codeset("libc", "UTF-8");
#endif
    const parsed_options parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) return usage_error(parsed.error);
    const cli_options& options = *parsed.options;
    switch (options.command) {
        case cli_command::help:
            put(cli_texts::help_text, stdout);
            return exit_success;
        case cli_command::version:
            put(cli_texts::version_text, stdout);
            return exit_success;
        case cli_command::new_start_value:
            return new_start_value(options);
        case cli_command::receive:
        case cli_command::send:
            return run(options);
    }
    return exit_success;
}
