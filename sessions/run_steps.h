#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/transfer_stream.h"
#include "sessions/messages.h"
#include "sessions/run_exit.h"
#include "sessions/stream_break.h"

class CFileException;
class CSocket;
class transfer_view;

// What both runs share around their start, their exits and the stream.

// An exit before anything was opened or connected: the run ended, then the message.
void end_run_with_message(transfer_view& view, std::u16string_view message);

// True when file_name is empty or still the dialog's placeholder.
bool no_file_chosen(const std::u16string& file_name, std::u16string_view placeholder);

// The table's message for code, if it has one.
void show_table_message(transfer_view& view, std::span<const coded_message> table, int code);

// 0 when socket holds a live socket; otherwise the code listen or connect gets from a
// handle that is no socket.
int dead_socket_error(const CSocket* socket);

// Forwards the stream's progress to the dialog and remembers whether the bar moved, so a
// failed run puts the bar back to 0 only once it has.
class progress_watch final : public progress_bar {
  public:
    explicit progress_watch(progress_bar& bar) : bar_(bar) {}
    void set_pos(int position) override;
    void carried(std::uint64_t done, std::uint64_t total) override;
    bool moved() const noexcept { return moved_; }

  private:
    progress_bar& bar_;
    bool moved_ = false;
};

// How an exception from inside a stream ended it.
enum class stream_fault {
    cancelled,     // the user abandoned the run: no message
    socket_error,  // reset connection and the like
    file_error,    // the local file failed (full disk, read error)
};
stream_fault classify_stream_fault(const CFileException& error);

// True when the user has asked to abandon the run on this thread.
bool run_cancelled();

// How a run that got as far as the stream failed.
struct stream_failure {
    bool reset_progress;  // the bar goes back to 0
    std::optional<std::u16string_view> message;
    run_exit exit;
    stream_break why;
};

// An exception from inside the stream: an abandoned run shows nothing, a socket error is a
// communication error (the bar back at 0 once it has moved either way), and a failure of the
// local file ends as on_file_error says, with the error's own cause.
stream_failure stream_exception_failure(const CFileException& error, const progress_watch& bar,
                                        const stream_failure& on_file_error);
