#include "ui/send_file.h"

#include "ids/resource_ids.h"
#include "sessions/send_session.h"
#include "texts/texts.h"
#include "texts/window_texts.h"
#include "ui/qt_text.h"

send_file::send_file()
    : transfer_dialog(
          {idd_send_file, idc_recipient_number, idc_recipient_label, file_dialog_kind::open},
          {std::u16string(messages::no_source_chosen),
           {},
           std::u16string(messages::no_number_typed),
           {},
           std::u16string(window_texts::no_own_number_yet)}) {
    setObjectName(QStringLiteral("send_file"));
}

void send_file::connect_retrying(std::optional<unsigned> seconds_left) {
    if (!seconds_left) {
        if (title_before_retrying_) setWindowTitle(*title_before_retrying_);
        title_before_retrying_.reset();
        return;
    }
    if (!title_before_retrying_) title_before_retrying_ = windowTitle();
    setWindowTitle(qt_text(window_texts::retrying_connect_title(
        title_before_retrying_->toStdU16String(), *seconds_left)));
}

void send_file::run_transfer() {
    run_send(*this);
}
