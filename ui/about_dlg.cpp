/*
 * Copies the fixed About text into a member, which the dialog's first data exchange puts into the
 * control.
 */
#include "ui/about_dlg.h"

#include "ids/resource_ids.h"
#include "texts/window_texts.h"

CAboutDlg::CAboutDlg() : CDialog(idd_about), about_text(window_texts::about_text) {
    setObjectName(QStringLiteral("CAboutDlg"));
}

void CAboutDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_about_text, about_text);
}
