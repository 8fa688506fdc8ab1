// halvik-cli: one file from a terminal, with the dialogs' own run of OK.
// Command line -> settings -> (send) the file checked -> own socket and number -> the other
// side's number -> run_receive / run_send (sessions/) through a terminal_view -> exit status
// from how the run ended.

#include <unistd.h>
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
#include "cli/socket_messages.h"
#include "cli/terminal_view.h"
#include "core/keystream.h"
#include "core/text.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/private_file.h"
#include "platform/pump.h"
#include "platform/readable_file.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "platform/terminal.h"
#include "sessions/messages.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "settings/settings_files.h"
#include "settings/start_value_file.h"
#include "settings/start_value_setting.h"
#include "settings/transfer_settings.h"
#include "texts/cli_help_text.h"
#include "texts/cli_texts.h"

namespace {

cancel_token interrupt_token;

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

// Asks until a line holds something; spaces around a pasted number are no part of it. The
// prompt goes to standard error, so that standard output carries only what a script reads.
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
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        number = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        return line_read::got;
    }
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
    for (const std::string& key : settings.invalid_keys) say(cli_texts::invalid_setting(key));
}

// The file to send is looked at before anything is asked or opened, as terminal tools do.
// A FIFO, a socket or a character device has no length to send.
bool source_is_readable(const std::string& path, terminal_view& view) {
    const source_check check = check_source_file(path);
    if (check.result == source_check::outcome::readable) return true;
    const std::string reason = check.result == source_check::outcome::not_a_file
                                   ? std::string(cli_texts::not_a_regular_file)
                                   : system_error_text(check.error);
    view.message_box(std::u16string(messages::file_cannot_be_opened));
    say(cli_texts::about_file(path, reason));
    return false;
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
        return exit_bad_usage;
    }
    warn_if_exposed(loaded);
    const transfer_settings settings = read_transfer_settings();
    warn_about(settings);

    const bool receiving = options.command == cli_command::receive;
    const std::string path = full_path(options.file);
    terminal_view view(receiving ? terminal_view::side::receive : terminal_view::side::send,
                       from_utf8(path), drawing_for_stderr(), options.verbose);
    // The settings first, the command line's flags over them.
    view.set_options(with_command_line(settings.options, options));
    if (!receiving && !source_is_readable(path, view)) return exit_local_file;

    AfxSocketInit();
    abandon_on_interrupt(interrupt_token);

    if (!view.create_socket(options.port)) return exit_network;
    std::printf("%s %s\n", to_utf8(messages::own_number_caption).c_str(),
                to_utf8(view.own_number()).c_str());
    std::fflush(stdout);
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

    // Signals wake every wait through the token, so an idle wait need not look more often.
    set_pump_hook([&view] { view.on_wait(); }, 1000);
    run_exit taken;
    {
        cancel_scope scope(interrupt_token);
        taken = receiving ? run_receive(view) : run_send(view);
    }
    set_pump_hook({});

    const cli_result result = result_of(taken);
    // The dialog says nothing on a socket error code it has no text for; a program that ends
    // must say why.
    if (result == cli_result::network && view.messages().empty())
        if (const int code = WSAGetLastError()) view.message_box(socket_error_fallback(code));

    if (receiving && result == cli_result::success) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) view.set_known_size(size);
    }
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
    // The system's reasons (why a file cannot be read) in the user's language.
    std::setlocale(LC_MESSAGES, "");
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
