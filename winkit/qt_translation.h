#pragma once

class QCoreApplication;

// Puts Qt's own Bulgarian texts (file dialogs, message-box buttons, the edits' context menu)
// in force whatever the system's locale: the program speaks Bulgarian only. False when Qt's
// Bulgarian translation is not installed; Qt's English texts remain then.
bool install_qt_translation(QCoreApplication& application);
