/*
 * Ends a run early with its message, passes progress on while noting whether it moved, and sorts
 * an exception from the stream into a cancelled run, a socket error or a file error. The
 * stream_failure built from that carries the message, exit and cause the run then acts on, and
 * progress_watch supplies whether the bar must go back to 0.
 */
#include "sessions/run_steps.h"

#include "platform/cancel_scope.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "sessions/transfer_view.h"

void end_run_with_message(transfer_view& view, std::u16string_view message) {
    view.run_ended();
    view.message_box(std::u16string(message));
}

bool no_file_chosen(const std::u16string& file_name, std::u16string_view placeholder) {
    return file_name.empty() || file_name == placeholder;
}

void show_table_message(transfer_view& view, std::span<const coded_message> table, int code) {
    if (const auto text = message_for(table, code)) view.message_box(std::u16string(*text));
}

int dead_socket_error(const CSocket* socket) {
    // A dialog whose socket could not be allocated or created has nothing to listen or
    // connect with; the handle is then no socket at all.
    if (socket == nullptr || socket->handle() == INVALID_SOCKET) return WSAENOTSOCK;
    return 0;
}

void progress_watch::set_pos(int position) {
    moved_ = true;
    bar_.set_pos(position);
}

// The header's report moves no bar.
void progress_watch::carried(std::uint64_t done, std::uint64_t total) {
    if (done > 0) moved_ = true;
    bar_.carried(done, total);
}

bool run_cancelled() {
    return cancel_scope::cancel_requested_on_this_thread();
}

stream_fault classify_stream_fault(const CFileException& error) {
    // A cancel request outranks the error's own kind: a socket or file error that arrives after it
    // counts as cancelled, so no message is shown.
    if (run_cancelled()) return stream_fault::cancelled;
    if (!error.is_socket_error()) return stream_fault::file_error;
    return error.cause() == WSAEINTR ? stream_fault::cancelled : stream_fault::socket_error;
}

stream_failure stream_exception_failure(const CFileException& error, const progress_watch& bar,
                                        const stream_failure& on_file_error) {
    switch (classify_stream_fault(error)) {
        case stream_fault::cancelled:
            return {bar.moved(), std::nullopt, run_exit::cancelled, {}};
        case stream_fault::socket_error:
            return {bar.moved(),
                    messages::communication_error,
                    run_exit::communication_failed,
                    {stream_break::cause::socket_error, error.cause()}};
        case stream_fault::file_error:
            break;
    }
    // The copy keeps the caller's reset, message and exit; only why is replaced, so a cause the
    // caller had set, such as file_short, gives way to file_error with this error's code.
    stream_failure failure = on_file_error;
    failure.why = {stream_break::cause::file_error, error.cause()};
    return failure;
}
