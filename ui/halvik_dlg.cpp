#include "ui/halvik_dlg.h"

#include <QPaintEvent>
#include <QPainter>

#include "ids/resource_ids.h"
#include "res/dialog_templates.h"
#include "res/icon.h"
#include "res/strings.h"
#include "texts/texts.h"
#include "ui/about_dlg.h"
#include "ui/control_descriptions.h"
#include "ui/icon_position.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/qt_text.h"
#include "winkit/window_menu.h"

namespace {

constexpr int icon_extent = 32;  // SM_CXICON, SM_CYICON

}  // namespace

CHalvikDlg::CHalvikDlg() : CDialog(dialog_template_of(idd_main)), icon(load_application_icon()) {
    setObjectName(QStringLiteral("CHalvikDlg"));
    describe_controls(*this);
    message_map();
}

void CHalvikDlg::message_map() {
    static const message_entry<CHalvikDlg> map[] = {
        {idc_send, BN_CLICKED, &CHalvikDlg::OnSendFile},
        {idc_receive, BN_CLICKED, &CHalvikDlg::OnReceiveFile},
    };
    bind_message_map(map);
    // OnQueryDragIcon has no counterpart: a window manager drags no icon of the program's.
}

bool CHalvikDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* menu = GetSystemMenu(false)) {
        const std::u16string_view about = load_string(ids_about_item);
        if (!about.empty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, idm_about, qt_text(about));
        }
    }

    // One icon with all its sizes serves as both the big and the small window icon.
    setWindowIcon(icon);

    SetWindowText(GetDlgItem(idc_send), qt_text(messages::send_a_file));
    SetWindowText(GetDlgItem(idc_receive), qt_text(messages::receive_a_file));
    return true;
}

template <class D>
void CHalvikDlg::run_hidden() {
    D dialog;
    // Its message boxes and file dialogs go where this window's go.
    dialog.services() = services();
    ShowWindow(SW_HIDE);
    dialog.DoModal();
    // Unless the program is ending (SIGTERM while the other window was open).
    if (!ended()) ShowWindow(SW_SHOW);
}

void CHalvikDlg::OnSysCommand(unsigned id, long param) {
    if ((id & 0xFFF0) == idm_about)
        run_hidden<CAboutDlg>();
    else
        CDialog::OnSysCommand(id, param);
}

void CHalvikDlg::OnSendFile() {
    run_hidden<send_file>();
}

void CHalvikDlg::OnReceiveFile() {
    run_hidden<receive_file>();
}

void CHalvikDlg::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        CDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());  // WM_ICONERASEBKGND
    painter.drawPixmap(centred_icon_offset(width(), icon_extent),
                       centred_icon_offset(height(), icon_extent),
                       icon.pixmap(icon_extent, icon_extent));
}
