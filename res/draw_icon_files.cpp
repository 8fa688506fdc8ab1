// Writes icon 128 as PNG files for installation: <folder>/halvik-<size>.png.
#include <QString>
#include <cstdio>

#include "res/icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : application_icon_sizes) {
        const QString path = folder + QStringLiteral("/halvik-%1.png").arg(size);
        if (!draw_application_icon(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
