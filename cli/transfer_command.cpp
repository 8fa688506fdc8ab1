#include "cli/transfer_command.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/local_file_checks.h"
#include "cli/program_lines.h"
#include "cli/prompts.h"
#include "cli/settings_warnings.h"
#include "cli/socket_messages.h"
#include "cli/speed_hints.h"
#include "cli/terminal_view.h"
#include "core/stream_timing.h"
#include "core/text.h"
#include "platform/cancel_scope.h"
#include "platform/file_flusher.h"
#include "platform/path_checks.h"
#include "platform/pump.h"
#include "platform/round_trip.h"
#include "platform/socket.h"
#include "platform/socket_init.h"
#include "platform/terminal.h"
#include "sessions/messages.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "settings/start_value_setting.h"
#include "settings/transfer_settings.h"
#include "texts/cli_texts.h"

namespace {

cancel_token interrupt_token;

// The dialogs hold full paths; a relative one would also let a file named like the
// placeholder ("запази", "отвори") pass for no choice at all.
std::string full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// The local file is looked at before anything is asked or opened, as terminal tools do.
bool file_is_usable(const local_file& file, terminal_view& view) {
    const std::optional<std::string> why_not = why_unusable(file);
    if (!why_not) return true;
    view.message_box(std::u16string(messages::file_cannot_be_opened));
    say(cli_texts::about_file(file.path, *why_not));
    return false;
}

// After a run that failed, what the dialog's message leaves out: what the system said, or
// what happened on the connection. A local file that passed the look before the run and
// failed in it says why it does now.
void say_why(const terminal_view& view, run_exit taken, const local_file& file) {
    if (const auto line = view.stream_break_line()) {
        say(*line);
        return;
    }
    if (taken != run_exit::file_cannot_be_opened) return;
    std::optional<std::string> why_not = why_unusable(file);
    if (!why_not && file.receiving) {
        const auto reached = followed_status(file.path);
        const bool pipe = reached.status && reached.status->type == file_status::kind::fifo;
        why_not = std::string(pipe ? cli_texts::pipe_without_reader : cli_texts::cannot_be_written);
    }
    if (why_not) say(cli_texts::about_file(file.path, *why_not));
}

progress_drawing drawing_for_stderr() {
    if (!is_terminal(STDERR_FILENO)) return progress_drawing::none;
    // A terminal that does not say what it is may not know the sequences either.
    const char* term = std::getenv("TERM");
    if (!term || *term == '\0' || std::string(term) == "dumb") return progress_drawing::plain;
    return progress_drawing::escapes;
}

}  // namespace

int transfer_command(const cli_options& options, int standard_output_error) {
    const loaded_start_value loaded = load_start_value_setting();
    if (loaded.result == loaded_start_value::state::invalid) {
        say_start_value_refused(loaded);
        return exit_bad_usage;
    }
    warn_if_exposed(loaded);
    const transfer_settings settings = read_transfer_settings();
    warn_about(settings);

    const bool receiving = options.command == cli_command::receive;
    // The file's bytes alone go to standard output; what the program says goes beside them.
    const bool to_standard_output = receiving && options.file == standard_output_name;
    std::FILE* const report = to_standard_output ? stderr : stdout;
    const local_file file{to_standard_output ? options.file : full_path(options.file), receiving,
                          to_standard_output, standard_output_error};
    const std::string& path = file.path;
    terminal_view view(receiving ? terminal_view::side::receive : terminal_view::side::send,
                       from_utf8(path), drawing_for_stderr(), options.verbose, report);
    if (to_standard_output) view.set_target_descriptor(STDOUT_FILENO);
    // The settings first, the command line's flags over them.
    view.set_options(with_command_line(settings.options, options));
    if (!file_is_usable(file, view)) return exit_local_file;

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
        const auto caption =
            receiving ? messages::sender_number_caption : messages::recipient_number_caption;
        switch (ask_peer_number(caption, number, interrupt_token)) {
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
        say_why(view, taken, file);

    view.finish(result == cli_result::success);
    // An abandoned run leaves a flush to the disk that it could not wait for; the program
    // ends once the disk has done it, and says why it has not ended yet.
    if (given_up_flush_pending()) say(cli_texts::waiting_for_the_disk);
    wait_for_flush_threads();
    // A cancelled run came from a signal; SIGINT when it cannot be told which.
    return exit_status(result, interrupt_signal() ? interrupt_signal() : SIGINT);
}
