#pragma once

#include <QIcon>
#include <QImage>
#include <array>

// Icon 128, the application icon: a sheet of paper carried by an arrow from one side to the
// other. Drawn rather than stored, so the installed PNG files and the window icon are the
// same picture at every size.
inline constexpr std::array<int, 3> application_icon_sizes{16, 32, 48};

QImage draw_application_icon(int size);

// All sizes of icon 128 in one icon (LoadIcon).
QIcon load_application_icon();
