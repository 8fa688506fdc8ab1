#pragma once

#include <functional>

#include "winkit/dialog.h"

// Runs the dialog modally and calls body from inside its modal loop once the dialog is on the
// screen and active; afterwards closes it (as its close box would) if body left it open, so
// that a body that stopped early cannot leave the test waiting. Returns DoModal's result.
int run_modal(CDialog& dialog, std::function<void()> body);
