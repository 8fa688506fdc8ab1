#include "ui/send_file.h"

#include "ids/resource_ids.h"
#include "sessions/send_session.h"
#include "texts/texts.h"

send_file::send_file()
    : transfer_dialog(
          {idd_send_file, idc_recipient_number, idc_recipient_label, file_dialog_kind::open},
          {std::u16string(messages::no_source_chosen),
           {},
           std::u16string(messages::no_number_typed),
           {},
           u"undefined"}) {
    setObjectName(QStringLiteral("send_file"));
    message_map();
}

void send_file::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_file_label, file_name);
    DDX_Text(dx, idc_recipient_number, recipient_number);
    DDX_Text(dx, idc_recipient_label, recipient_label);
    DDX_Text(dx, idc_own_number, own_number);
    DDX_Text(dx, idc_own_label, own_label);
}

void send_file::message_map() {
    static const message_entry<send_file> map[] = {
        {IDOK, BN_CLICKED, &send_file::on_ok},
        {idc_file_label, STN_CLICKED, &send_file::pick_file},
        {idc_recipient_label, STN_CLICKED, &send_file::open_number_edit},
        {idc_recipient_number, EN_KILLFOCUS, &send_file::close_number_edit},
        {idc_own_label, STN_CLICKED, &send_file::open_own_number},
        {idc_own_number, EN_KILLFOCUS, &send_file::close_own_number},
        {IDCANCEL, BN_CLICKED, &send_file::OnCancel},
    };
    bind_message_map(map);
}

void send_file::run_transfer() {
    run_send(*this);
}
