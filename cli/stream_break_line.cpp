/*
 * Turns the cause of a broken stream into one line by ruling out cases in order: the local file, a
 * close or reset, a timeout, and last any other socket error with its reason. How far the file got
 * is worded beforehand, for the lines that mention it.
 */
#include "cli/stream_break_line.h"

#include "platform/readable_file.h"
#include "platform/socket_errors.h"
#include "texts/cli_texts.h"
#include "texts/texts.h"

namespace {

// These codes are worded like a close, with a flag that keeps the two apart, instead of quoting
// the system's reason.
bool is_reset(int code) {
    return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAENETRESET;
}

std::string socket_reason(int code) {
    const std::string reason = socket_error_reason(code);
    // Without words from the system the code stands in, so the line still gives a reason.
    return reason.empty() ? cli_texts::error_code(code) : reason;
}

}  // namespace

std::string stream_break_line(bool receiving, const stream_break& why,
                              const transfer_so_far& so_far, std::string_view file,
                              unsigned no_answer_seconds) {
    using cause = stream_break::cause;
    const std::string when = so_far.size_agreed ? cli_texts::after_bytes(so_far.done, so_far.total)
                                                : std::string(cli_texts::before_the_size);
    switch (why.what) {
        case cause::file_error:
            return cli_texts::about_file(file, system_error_text(why.code));
        case cause::file_short:
            return cli_texts::about_file(file, cli_texts::file_became_shorter(so_far.total));
        case cause::closed:
        case cause::socket_error:
            break;
    }
    const bool closed = why.what == cause::closed;
    if (closed || is_reset(why.code)) {
        // A sender whose header was never acknowledged was turned away or had its size refused.
        if (!receiving && !so_far.size_agreed)
            return cli_texts::size_not_acknowledged(!closed, so_far.total);
        return cli_texts::connection_closed(receiving, !closed, when);
    }
    if (why.code == WSAETIMEDOUT) return cli_texts::no_answer(receiving, no_answer_seconds, when);
    return cli_texts::connection_broke(when, socket_reason(why.code));
}
