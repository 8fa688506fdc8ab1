#pragma once

#include <QString>
#include <memory>

#include "winkit/window_services.h"

class QApplication;
class CDialog;

// The application object: owns the QApplication, which has to exist before any window.
class CWinApp {
  public:
    CWinApp(int& argc, char** argv);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // True to enter the message loop; the program's own returns false and runs its main
    // window modally inside.
    virtual bool InitInstance();
    // The program's exit code.
    virtual int ExitInstance();

    // The key under which the settings live: here the organisation name of QSettings.
    void SetRegistryKey(const QString& key);

    // A message box of the application's own, over no window, with the application's name
    // as its caption, as the platform gives it; through services().
    void AfxMessageBox(const QString& text);
    // Where the application's own message boxes go; the main window is given them in turn.
    window_services& services() { return services_; }

    CDialog* m_pMainWnd = nullptr;

  private:
    std::unique_ptr<QApplication> application_;
    window_services services_;
};
