#include "sessions/receive_session.h"

#include <memory>
#include <optional>

#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "sessions/incoming_file.h"
#include "sessions/run_steps.h"
#include "sessions/socket_stream.h"
#include "sessions/transfer_view.h"
#include "sessions/wait_for_sender.h"

namespace {

constexpr std::u16string_view placeholder = messages::no_target_chosen;

// A failed delete is told to the user and goes no further, so the exit that called this still
// finishes its cleanup and enables the controls.
void delete_incoming(transfer_view& view, incoming_file& target) {
    try {
        target.discard();
    } catch (const CFileException&) {
        view.message_box(std::u16string(messages::file_cannot_be_deleted));
    }
}

void release(std::unique_ptr<CSocket>& connection) {
    connection->Close();
    connection.reset();
}

void exit_listen_failed(transfer_view& view, incoming_file& target, int error) {
    show_table_message(view, listen_messages, error);
    delete_incoming(view, target);
    view.renew_socket();
    view.run_ended();
}

// The socket still listens and is kept; the new file goes, so nothing is left behind.
void exit_no_connection_socket(transfer_view& view, incoming_file& target) {
    delete_incoming(view, target);
    end_run_with_message(view, messages::no_connection_socket);
}

void exit_accept_failed(transfer_view& view, incoming_file& target,
                        std::unique_ptr<CSocket>& connection, int error) {
    show_table_message(view, accept_messages, error);
    delete_incoming(view, target);
    release(connection);
    view.renew_socket();
    view.run_ended();
}

void exit_stream_failed(transfer_view& view, incoming_file& target, socket_stream& stream,
                        std::unique_ptr<CSocket>& connection, stream_failure failure) {
    delete_incoming(view, target);
    stream.close();
    release(connection);
    view.renew_socket();
    if (failure.reset_progress) view.progress().set_pos(0);
    view.run_ended();
    view.stream_broken(failure.why);
    if (failure.message && !run_cancelled()) view.message_box(std::u16string(*failure.message));
}

// The file is already stored and closed, before the last acknowledgement left.
void exit_success(transfer_view& view, socket_stream& stream,
                  std::unique_ptr<CSocket>& connection) {
    view.progress().set_pos(0);
    stream.close();
    release(connection);
    view.renew_socket();
    view.run_ended();
}

// A size that cannot be stored is refused before the header is acknowledged, so that
// neither end waits for what can never come: more than the target's file system has room
// for, or a size that only a sender with another start value announces, whatever the target.
// The whole file is on the disk under its name before the sender hears that it has arrived.
class store_on_arrival final : public file_arrival {
  public:
    explicit store_on_arrival(incoming_file& target) : target_(target) {}

    bool size_announced(std::uint64_t size) override {
        room_ = target_.room();
        refused_ = size >= implausible_size || (room_ && size > *room_);
        size_ = size;
        return !refused_;
    }
    void store_file() override { target_.keep(); }
    void last_acknowledgement_lost() override { sender_not_told_ = true; }

    bool refused() const noexcept { return refused_; }
    std::uint64_t size() const noexcept { return size_; }
    std::optional<std::uint64_t> room() const noexcept { return room_; }
    bool sender_not_told() const noexcept { return sender_not_told_; }

  private:
    incoming_file& target_;
    bool refused_ = false;
    std::uint64_t size_ = 0;
    std::optional<std::uint64_t> room_;
    bool sender_not_told_ = false;
};

stream_failure failure_of(receive_outcome outcome) {
    if (outcome == receive_outcome::size_refused)
        return {false, messages::file_write_error, run_exit::local_file_failed, {}};
    return {outcome == receive_outcome::chunk_short,
            messages::communication_error,
            run_exit::communication_failed,
            {}};
}

stream_failure failure_of(const CFileException& error, const progress_watch& bar) {
    return stream_exception_failure(
        error, bar, {bar.moved(), messages::file_write_error, run_exit::local_file_failed, {}});
}

run_exit receive_into(transfer_view& view, incoming_file& target,
                      std::unique_ptr<CSocket>& connection) {
    socket_stream stream(*connection);
    // The run's own generator: seeded for this transfer, never shared with a sending.
    keystream_state keystream;
    keystream_seed(keystream);
    progress_watch bar(view.progress());
    store_on_arrival arrival(target);
    std::optional<stream_failure> failure;
    try {
        const receive_outcome outcome =
            receive_stream(target.file(), stream.load(), stream.store(), keystream, bar, arrival);
        if (outcome != receive_outcome::done) failure = failure_of(outcome);
    } catch (const CFileException& error) {
        // Once the new file stands in place, only an I/O error in the sync of its folder gets
        // here; the file then stays where it is, and the run says that it failed.
        failure = failure_of(error, bar);
    }
    if (failure) {
        exit_stream_failed(view, target, stream, connection, *failure);
        if (arrival.refused()) view.size_refused(arrival.size(), arrival.room());
        return run_cancelled() ? run_exit::cancelled : failure->exit;
    }
    // A file in place is a success, whatever the sender did after its last chunk.
    exit_success(view, stream, connection);
    if (arrival.sender_not_told()) view.sender_may_not_know();
    return run_exit::success;
}

}  // namespace

run_exit run_receive(transfer_view& view) {
    const run_input input = view.run_began();
    if (no_file_chosen(input.file_name, placeholder)) {
        end_run_with_message(view, messages::no_file_chosen);
        return run_exit::no_file_chosen;
    }
    incoming_file target;
    if (!(input.target_descriptor >= 0 ? target.open_in_place(input.target_descriptor)
                                       : target.open(to_utf8(input.file_name)))) {
        end_run_with_message(view, messages::file_cannot_be_opened);
        return run_exit::file_cannot_be_opened;
    }
    target.file().set_flush_mode(input.options.flush_each_chunk ? flush_mode::durable
                                                                : flush_mode::write_out_only);
    const typed_peer_number sender = split_typed_number(input.peer_number);
    sender_wait wait = wait_for_sender(view.socket(), sender, view);
    switch (wait.result) {
        case sender_wait::outcome::listen_failed:
            exit_listen_failed(view, target, wait.error);
            return run_exit::listen_failed;
        case sender_wait::outcome::no_connection_socket:
            exit_no_connection_socket(view, target);
            return run_exit::no_connection_socket;
        case sender_wait::outcome::accept_failed:
            exit_accept_failed(view, target, wait.connection, wait.error);
            // An abandoned wait ends as a failed accept.
            return run_cancelled() ? run_exit::cancelled : run_exit::accept_failed;
        case sender_wait::outcome::accepted:
            break;
    }
    return receive_into(view, target, wait.connection);
}
