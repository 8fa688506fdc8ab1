#include "sessions/send_session.h"

#include <optional>

#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "sessions/connect_with_wait.h"
#include "sessions/run_steps.h"
#include "sessions/socket_stream.h"
#include "sessions/transfer_view.h"

namespace {

constexpr std::u16string_view placeholder = messages::no_source_chosen;

// 0 when connected, else the Windows Sockets code of the failure.
int connect_to_recipient(transfer_view& view, CSocket* socket, const typed_peer_number& recipient,
                         unsigned wait_seconds) {
    if (const int dead = dead_socket_error(socket)) return dead;
    // The port wraps modulo 65536 inside Connect, negative values included.
    return connect_with_wait(view, *socket, to_utf8(recipient.host),
                             static_cast<unsigned>(recipient.port), wait_seconds);
}

// Only a file whose length is known can be sent: the header announces it.
bool sendable(const CFile& source) {
    try {
        return source.Status().has_a_length();
    } catch (const CFileException&) {
        return false;
    }
}

// Nothing was written to the source, so a failure to close it changes nothing.
void close_source(CFile& source) noexcept {
    try {
        source.Close();
    } catch (const CFileException&) {
    }
}

// The message comes first here, while the old own number is still on show.
void exit_connect_failed(transfer_view& view, CFile& source, int error) {
    show_table_message(view, connect_messages, error);
    close_source(source);
    view.renew_socket();
    view.run_ended();
}

void exit_stream_failed(transfer_view& view, CFile& source, socket_stream& stream,
                        stream_failure failure) {
    close_source(source);
    stream.close();
    if (failure.reset_progress) view.progress().set_pos(0);
    view.renew_socket();
    view.run_ended();
    view.stream_broken(failure.why);
    if (failure.message && !run_cancelled()) view.message_box(std::u16string(*failure.message));
}

void exit_success(transfer_view& view, CFile& source, socket_stream& stream) {
    view.progress().set_pos(0);
    close_source(source);
    stream.close();
    view.renew_socket();
    view.run_ended();
}

stream_failure failure_of(send_outcome outcome) {
    switch (outcome) {
        case send_outcome::header_not_acknowledged:
            return {false, messages::communication_error, run_exit::communication_failed, {}};
        case send_outcome::file_read_short:
            return {true,
                    messages::file_read_error,
                    run_exit::local_file_failed,
                    {stream_break::cause::file_short, 0}};
        case send_outcome::chunk_not_acknowledged:
        case send_outcome::done:
            break;
    }
    return {true, messages::communication_error, run_exit::communication_failed, {}};
}

stream_failure failure_of(const CFileException& error, const progress_watch& bar) {
    // A failed read of the file ends the run like one that came up short.
    return stream_exception_failure(error, bar, failure_of(send_outcome::file_read_short));
}

run_exit send_over(transfer_view& view, CFile& source, CSocket& connected,
                   unsigned chunks_in_flight) {
    // The last chunk before a full window goes out whole at once, not after the next ack.
    if (chunks_in_flight > 1) connected.SetNoDelay();
    socket_stream stream(connected);
    // The run's own generator: seeded for this transfer, never shared with a reception.
    keystream_state keystream;
    keystream_seed(keystream);
    progress_watch bar(view.progress());
    std::optional<stream_failure> failure;
    try {
        const send_outcome outcome = send_stream(source, stream.load(), stream.store(), keystream,
                                                 bar, keystream_source::fast, chunks_in_flight);
        if (outcome != send_outcome::done) failure = failure_of(outcome);
    } catch (const CFileException& error) {
        failure = failure_of(error, bar);
    }
    if (failure) {
        exit_stream_failed(view, source, stream, *failure);
        return run_cancelled() ? run_exit::cancelled : failure->exit;
    }
    exit_success(view, source, stream);
    return run_exit::success;
}

}  // namespace

run_exit run_send(transfer_view& view) {
    const run_input input = view.run_began();
    if (no_file_chosen(input.file_name, placeholder)) {
        end_run_with_message(view, messages::no_file_chosen);
        return run_exit::no_file_chosen;
    }
    CFile source;
    if (!source.Open(to_utf8(input.file_name), CFile::modeRead) || !sendable(source)) {
        end_run_with_message(view, messages::file_cannot_be_opened);
        return run_exit::file_cannot_be_opened;
    }
    const typed_peer_number recipient = split_typed_number(input.peer_number);
    CSocket* const socket = view.socket();
    if (const int error =
            connect_to_recipient(view, socket, recipient, input.options.connect_wait_seconds)) {
        exit_connect_failed(view, source, error);
        // An abandoned connect ends as a failed one.
        return run_cancelled() ? run_exit::cancelled : run_exit::connect_failed;
    }
    view.connection_made();
    return send_over(view, source, *socket, input.options.chunks_in_flight);
}
