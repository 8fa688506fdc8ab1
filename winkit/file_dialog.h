#pragma once

#include <QString>
#include <functional>
#include <optional>

// GetSaveFileNameW and GetOpenFileNameW: nullopt when the user cancelled. A window's file
// dialogs go to the sink its window_services hold.
enum class file_dialog_kind { open, save };

using file_dialog_sink = std::function<std::optional<QString>(file_dialog_kind kind)>;

// The desktop's own: a QFileDialog with no owner, no filter, no initial folder and no title,
// that neither asks before overwriting nor insists that the file exist.
std::optional<QString> run_qt_file_dialog(file_dialog_kind kind);
