#pragma once

#include <QString>
#include <functional>
#include <optional>

// GetSaveFileNameW and GetOpenFileNameW: by default a QFileDialog with no owner, no filter,
// no initial folder and no title, that neither asks before overwriting nor insists that the
// file exist. nullopt when the user cancelled. A test puts its own sink in place.
enum class file_dialog_kind { open, save };

using file_dialog_sink = std::function<std::optional<QString>(file_dialog_kind kind)>;

// Returns the sink that was in place; an empty sink puts the default back.
file_dialog_sink set_file_dialog_sink(file_dialog_sink sink);

std::optional<QString> choose_file(file_dialog_kind kind);
