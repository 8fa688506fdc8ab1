#pragma once

#include "winkit/win_app.h"

// The program: brings up sockets, puts the keystream's start value in force, and runs the
// main window until it closes.
class CHalvikApp : public CWinApp {
  public:
    CHalvikApp(int& argc, char** argv);

    bool InitInstance() override;
    int ExitInstance() override;

  private:
    bool start_failed_ = false;
};
