#include "winkit/win_app.h"

#include <QApplication>
#include <QCoreApplication>

#include "winkit/qt_translation.h"

CWinApp::CWinApp(int& argc, char** argv)
    : application_(std::make_unique<QApplication>(argc, argv)) {
    // The application's name stays the program file's name, as Qt gives it.
    // The program ends when InitInstance returns, not when a window closes: the main window
    // hides itself while the other dialogs run.
    QApplication::setQuitOnLastWindowClosed(false);
    install_qt_translation(*application_);
}

CWinApp::~CWinApp() = default;

bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::ExitInstance() {
    return 0;
}

void CWinApp::SetRegistryKey(const QString& key) {
    QCoreApplication::setOrganizationName(key);
}

void CWinApp::AfxMessageBox(const QString& text) {
    services_.message_box(nullptr, QCoreApplication::applicationName(), text);
}
