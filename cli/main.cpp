// halvik-cli: one file from a terminal, with the dialogs' own run of OK.
// Command line -> own socket and number -> the other side's number -> run_receive / run_send
// (sessions/) through a terminal_view -> exit status from how the run ended.

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/interrupt.h"
#include "cli/line_input.h"
#include "cli/options.h"
#include "cli/socket_messages.h"
#include "cli/start_value_setting.h"
#include "cli/terminal_view.h"
#include "core/text.h"
#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"

namespace {

cancel_token interrupt_token;

int usage_error(const std::string& why) {
    std::fprintf(stderr, "halvik-cli: %s\n%s", why.c_str(), cli_usage_hint);
    return exit_bad_usage;
}

// The dialogs hold full paths; a relative one would also let a file named like the
// placeholder ("запази", "отвори") pass for no choice at all.
std::string full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Asks until a line holds something; spaces around a pasted number are no part of it.
line_read ask_peer_number(const char* prompt, std::string& number) {
    for (;;) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        std::string line;
        const line_read read = read_line(line, interrupt_token);
        if (read != line_read::got) return read;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        number = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        return line_read::got;
    }
}

int run(const cli_options& options) {
    if (load_start_value_setting() == start_value_setting::invalid) {
        std::fprintf(stderr, "%s\n", start_value_invalid_message);
        return exit_bad_usage;
    }
    AfxSocketInit();
    abandon_on_interrupt(interrupt_token);

    const bool receiving = options.command == cli_command::receive;
    const std::string path = full_path(options.file);
    terminal_view view(receiving ? terminal_view::side::receive : terminal_view::side::send,
                       from_utf8(path), isatty(STDERR_FILENO) == 1, options.verbose);

    view.set_options(with_command_line(transfer_options{}, options));
    if (!view.create_socket(options.port)) return exit_network;
    std::printf("твоят номер: %s\n", to_utf8(view.own_number()).c_str());
    std::fflush(stdout);

    std::string number;
    if (options.peer_number) {
        number = *options.peer_number;
    } else {
        switch (
            ask_peer_number(receiving ? "номер на изпращач: " : "номер на получател: ", number)) {
            case line_read::got:
                break;
            case line_read::interrupted:
                std::fputc('\n', stdout);  // the prompt's line is left unfinished
                return exit_status(cli_result::abandoned, interrupt_signal());
            case line_read::end_of_input:
                return usage_error(receiving ? "не е въведен номер на изпращач"
                                             : "не е въведен номер на получател");
        }
    }
    view.peer_number() = from_utf8(number);

    if (!receiving) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) view.set_known_size(size);
    }

    const auto started = std::chrono::steady_clock::now();
    set_pump_hook([&view] { view.on_wait(); });
    run_exit taken;
    {
        cancel_scope scope(interrupt_token);
        taken = receiving ? run_receive(view) : run_send(view);
    }
    set_pump_hook({});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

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
    view.finish(result == cli_result::success, seconds);
    // A cancelled run came from a signal; SIGINT when it cannot be told which.
    return exit_status(result, interrupt_signal() ? interrupt_signal() : SIGINT);
}

}  // namespace

int main(int argc, char** argv) {
    const parsed_options parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) return usage_error(parsed.error);
    const cli_options& options = *parsed.options;
    switch (options.command) {
        case cli_command::help:
            std::fputs(cli_help_text, stdout);
            return exit_success;
        case cli_command::version:
            std::fputs(cli_version_text, stdout);
            return exit_success;
        case cli_command::receive:
        case cli_command::send:
            return run(options);
    }
    return exit_success;
}
