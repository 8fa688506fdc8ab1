#pragma once

#include "settings/setting_warning.h"
#include "winkit/message_box.h"

// The settings the windows cannot use are told once, at start, in one message box.

// What every reader of the windows' settings finds unusable, in the order they are read.
setting_warnings window_setting_warnings();

// One box through show, owned as the start's other boxes (by no window), a line for each
// warning; no box when there is none.
void show_setting_warnings(const setting_warnings& warnings, const message_box_sink& show);
