#include "ui/about_dlg.h"

#include "ids/resource_ids.h"

CAboutDlg::CAboutDlg()
    : CDialog(idd_about), about_text(u"Име: Halvik developers\nЕлектронна поща: няма") {
    setObjectName(QStringLiteral("CAboutDlg"));
}

void CAboutDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_about_text, about_text);
}
