#pragma once

#include <string>

#include "winkit/dialog.h"

// The About box (template 100): who made the program and how to reach them.
class CAboutDlg : public CDialog {
  public:
    CAboutDlg();

    std::u16string about_text;

  protected:
    void DoDataExchange(CDataExchange& dx) override;
};
