#pragma once

#include <QIcon>

#include "winkit/dialog.h"

// The main window (template 102): one button opens the send dialog, the other the receive
// dialog, and the window menu's About item the About box. It hides itself while one of them
// is open.
class CHalvikDlg : public CDialog {
  public:
    CHalvikDlg();

    bool OnInitDialog() override;
    void OnSysCommand(unsigned id, long param) override;

    void OnSendFile();
    void OnReceiveFile();

  protected:
    void paintEvent(QPaintEvent* event) override;  // OnPaint

  private:
    void message_map();
    template <class D>
    void run_hidden();

    QIcon icon;
};
