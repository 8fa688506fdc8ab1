/*
 * Sets up the shared transfer dialog for receiving, with the sender's controls, a file dialog of
 * the save kind and the first texts, and hands each run of OK to run_receive.
 */
#include "ui/receive_file.h"

#include "ids/resource_ids.h"
#include "sessions/receive_session.h"
#include "texts/texts.h"
#include "texts/window_texts.h"

receive_file::receive_file()
    : transfer_dialog(
          {idd_receive_file, idc_sender_number, idc_sender_label, file_dialog_kind::save,
           window_texts::pick_target_hint, window_texts::type_sender_hint},
          {std::u16string(messages::no_target_chosen),
           {},
           std::u16string(messages::no_number_typed),
           {},
           {}}) {
    setObjectName(QStringLiteral("receive_file"));
}

void receive_file::run_transfer() {
    run_receive(*this);
}
