#pragma once

#include <QIcon>
#include <QImage>
#include <array>

class QPainter;

// Icon 128, the application icon: a sheet of paper carried by an arrow from one side to the
// other. Drawn rather than stored, so the installed PNG files and the window icon are the
// same picture at every size.
inline constexpr std::array<int, 3> application_icon_sizes{16, 32, 48};
// The sizes installed into the desktop's icon theme, beside a scalable SVG.
inline constexpr std::array<int, 6> installed_icon_sizes{16, 32, 48, 64, 128, 256};

QImage draw_application_icon(int size);
// The same picture on any painter (an image, or an SVG generator), size pixels square.
void paint_application_icon(QPainter& painter, int size);

// All sizes of icon 128 in one icon (LoadIcon).
QIcon load_application_icon();
