#include "ui/halvik_app.h"

#include <QGuiApplication>
#include <QString>

#include "ids/resource_ids.h"
#include "platform/socket_init.h"
#include "res/strings.h"
#include "settings/start_value_setting.h"
#include "texts/texts.h"
#include "ui/halvik_dlg.h"
#include "ui/program_icon.h"
#include "ui/setting_warnings.h"
#include "ui/termination_watch.h"
#include "winkit/qt_text.h"

CHalvikApp::CHalvikApp(int& argc, char** argv) : CWinApp(argc, argv) {
    // Lets a desktop match the windows with halvik.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("halvik"));
    use_program_icon();
}

bool CHalvikApp::InitInstance() {
    // COM and the common controls need no start-up here; the help command (ID_HELP) has no
    // help to show.
    CWinApp::InitInstance();

    if (!AfxSocketInit()) {
        AfxMessageBox(qt_text(load_string(ids_sockets_failed)));
        start_failed_ = true;
        return false;
    }

    SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));

    // A transfer must never run with a start value the user did not mean. The same reader as
    // halvik-cli's, so that the two ends cannot read one file differently.
    if (load_start_value_setting().result == loaded_start_value::state::invalid) {
        services().message_box(nullptr, qt_text(messages::error_caption),
                               qt_text(messages::start_value_invalid));
        start_failed_ = true;
        return false;
    }
    // A setting that is not used must not go unnoticed: halvik-cli names it on every run.
    show_setting_warnings(window_setting_warnings(), services().message_box);

    const termination_watch watch;
    CHalvikDlg dialog;
    dialog.services() = services();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CHalvikApp::ExitInstance() {
    if (start_failed_) return 1;
    // As a shell reports a program ended by the signal.
    if (const int signal_number = termination_watch::signal_caught()) return 128 + signal_number;
    return CWinApp::ExitInstance();
}
