/*
 * Builds the About box from its template, gives its control a screen reader description, and
 * passes its text through dialog data exchange.
 */
#include "ui/about_dlg.h"

#include "ids/resource_ids.h"
#include "res/dialog_templates.h"
#include "texts/window_texts.h"
#include "ui/control_descriptions.h"

CAboutDlg::CAboutDlg()
    : CDialog(dialog_template_of(idd_about)), about_text(window_texts::about_text) {
    setObjectName(QStringLiteral("CAboutDlg"));
    describe_controls(*this);
}

void CAboutDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_about_text, about_text);
}
