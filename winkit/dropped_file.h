#pragma once

#include <QString>
#include <optional>

class QMimeData;

// The path of what was dragged onto a window when it is exactly one regular file on this
// machine (a link to one counts as the file); nullopt for anything else: a folder, several
// files, a file elsewhere, text.
std::optional<QString> one_regular_file(const QMimeData* data);
