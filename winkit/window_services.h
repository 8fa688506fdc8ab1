#pragma once

#include "winkit/file_dialog.h"
#include "winkit/message_box.h"

// What a window asks of the desktop beyond its own controls: message boxes and file dialogs,
// by default the desktop's own. Each dialog and the application object hold theirs; a window
// that opens another gives it its own, and a test puts sinks of its own in place to read what
// would be shown and to answer the file dialogs.
struct window_services {
    message_box_sink message_box = show_qt_message_box;
    file_dialog_sink file_dialog = run_qt_file_dialog;
};
