// Writes icon 128 for installation into the desktop's icon theme:
// <folder>/halvik-<size>.png for each installed size, and <folder>/halvik.svg.
#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>

#include "res/icon.h"

namespace {

// The SVG's own size; being vector, it scales to any size without change.
constexpr int svg_size = 48;

bool write_svg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(svg_size, svg_size));
    svg.setViewBox(QRect(0, 0, svg_size, svg_size));
    svg.setTitle(QStringLiteral("Halvik"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    paint_application_icon(painter, svg_size);
    return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Text-free drawing, but QPainter on an SVG needs the GUI's font machinery set up.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : installed_icon_sizes) {
        const QString path = folder + QStringLiteral("/halvik-%1.png").arg(size);
        if (!draw_application_icon(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    const QString svg = folder + QStringLiteral("/halvik.svg");
    if (!write_svg(svg)) {
        std::fprintf(stderr, "cannot write %s\n", svg.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
