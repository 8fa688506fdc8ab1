// The road of a file: the user opens a transfer dialog from the main window (ui/), which
// creates a socket and shows its own number; OK runs the session (sessions/), which
// connects or accepts on that socket (platform/) and carries the file through the transfer
// stream (core/) between the chosen file and the other end.
#include "ui/halvik_app.h"

int main(int argc, char** argv) {
    CHalvikApp app(argc, argv);
    app.InitInstance();
    return app.ExitInstance();
}
