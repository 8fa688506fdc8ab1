#pragma once

#include <QString>

// Whether the system can take a path chosen in a file dialog: PATH_MAX counts the bytes of its
// UTF-8 form with the closing zero (so 4095 bytes at most), NAME_MAX the bytes of each name
// in it (255).
enum class path_fit { fits, too_long, name_too_long };

path_fit fit_of_path(const QString& path);
