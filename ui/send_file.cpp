/*
 * Sets up the shared transfer dialog for sending and adds two things to it: a title that shows
 * connect retries, and file drops. The three drag events put the same question to acceptable_drop,
 * and a drop that passes goes through take_chosen_file like a path picked in the file dialog. OK's
 * run goes to run_send.
 */
#include "ui/send_file.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include "ids/resource_ids.h"
#include "sessions/send_session.h"
#include "texts/texts.h"
#include "texts/window_texts.h"
#include "winkit/dropped_file.h"
#include "winkit/qt_text.h"

send_file::send_file()
    : transfer_dialog(
          {idd_send_file, idc_recipient_number, idc_recipient_label, file_dialog_kind::open,
           window_texts::pick_source_hint, window_texts::type_recipient_hint},
          {std::u16string(messages::no_source_chosen),
           {},
           std::u16string(messages::no_number_typed),
           {},
           std::u16string(window_texts::no_own_number_yet)}) {
    setObjectName(QStringLiteral("send_file"));
    setAcceptDrops(true);
}

void send_file::connect_retrying(std::optional<unsigned> seconds_left) {
    if (!seconds_left) {
        if (title_before_retrying_) setWindowTitle(*title_before_retrying_);
        title_before_retrying_.reset();
        return;
    }
    // Saved on the first call of a series only: later calls find the title already changed, and
    // saving that would nest one retry text in the next and lose the title to restore.
    if (!title_before_retrying_) title_before_retrying_ = windowTitle();
    setWindowTitle(qt_text(window_texts::retrying_connect_title(
        title_before_retrying_->toStdU16String(), *seconds_left)));
}

void send_file::run_transfer() {
    run_send(*this);
}

namespace {

// A drop the window takes: one regular file, and no run going.
std::optional<QString> acceptable_drop(const send_file& window, const QDropEvent& event) {
    if (window.running()) return std::nullopt;
    return one_regular_file(event.mimeData());
}

}  // namespace

void send_file::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptable_drop(*this, *event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void send_file::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptable_drop(*this, *event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void send_file::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = acceptable_drop(*this, *event);
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An empty or overlong path is still turned down there, so an accepted drop can leave
    // file_name as it was.
    take_chosen_file(path);
}
