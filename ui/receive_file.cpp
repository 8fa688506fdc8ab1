#include "ui/receive_file.h"

#include "ids/resource_ids.h"
#include "sessions/receive_session.h"
#include "texts/texts.h"

receive_file::receive_file()
    : transfer_dialog(
          {idd_receive_file, idc_sender_number, idc_sender_label, file_dialog_kind::save},
          {std::u16string(messages::no_target_chosen),
           {},
           std::u16string(messages::no_number_typed),
           {},
           {}}) {
    setObjectName(QStringLiteral("receive_file"));
    message_map();
}

void receive_file::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_file_label, file_name);
    DDX_Text(dx, idc_sender_number, sender_number);
    DDX_Text(dx, idc_sender_label, sender_label);
    DDX_Text(dx, idc_own_number, own_number);
    DDX_Text(dx, idc_own_label, own_label);
}

void receive_file::message_map() {
    static const message_entry<receive_file> map[] = {
        {IDOK, BN_CLICKED, &receive_file::on_ok},
        {idc_file_label, STN_CLICKED, &receive_file::pick_file},
        {idc_sender_label, STN_CLICKED, &receive_file::open_number_edit},
        {idc_sender_number, EN_KILLFOCUS, &receive_file::close_number_edit},
        {idc_own_label, STN_CLICKED, &receive_file::open_own_number},
        {idc_own_number, EN_KILLFOCUS, &receive_file::close_own_number},
        {IDCANCEL, BN_CLICKED, &receive_file::OnCancel},
    };
    bind_message_map(map);
}

void receive_file::run_transfer() {
    run_receive(*this);
}
