/*
 * Paints the application picture from vector shapes and turns it into images or an icon. Each
 * route goes through paint_application_icon, which maps a fixed grid to the wanted size and then
 * paints background, sheet and arrow. That order matters, as each shape partly covers the one
 * before.
 */
#include "res/icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The picture is laid out on a 48 × 48 grid and scaled to the size asked for.
constexpr double grid = 48.0;

void draw_background(QPainter& p) {
    QLinearGradient fill(0, 0, 0, grid);
    fill.setColorAt(0, QColor(0x2f, 0x7d, 0xb8));
    fill.setColorAt(1, QColor(0x1b, 0x4f, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, grid - 2, grid - 2), 8, 8);
}

void draw_sheet(QPainter& p) {
    const QRectF sheet(10, 7, 22, 29);
    const double fold = 7;
    QPainterPath outline;
    // The outline skips the top right corner, running from (25, 7) straight to (32, 14).
    outline.moveTo(sheet.left(), sheet.top());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.right(), sheet.bottom());
    outline.lineTo(sheet.left(), sheet.bottom());
    outline.closeSubpath();
    p.setPen(QPen(QColor(0x0f, 0x2f, 0x4a), 1.2));
    p.setBrush(QColor(0xfb, 0xfb, 0xf7));
    p.drawPath(outline);

    // Left open: filling closes the path by itself, while the pen draws just the two fold edges,
    // the slanted one being part of the outline already.
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    p.setBrush(QColor(0xd6, 0xdd, 0xe4));
    p.drawPath(corner);

    p.setPen(QPen(QColor(0x9a, 0xa8, 0xb5), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (double y = 16; y <= 28; y += 4) p.drawLine(QPointF(14, y), QPointF(26, y));
}

void draw_arrow(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(6, 34);
    arrow.lineTo(28, 34);
    arrow.lineTo(28, 28.5);
    arrow.lineTo(43, 37.5);
    arrow.lineTo(28, 46.5);
    arrow.lineTo(28, 41);
    arrow.lineTo(6, 41);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x3a, 0x00), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(0xf5, 0x9b, 0x23));
    p.drawPath(arrow);
}

}  // namespace

void paint_application_icon(QPainter& p, int size) {
    // Saving and restoring keeps the scale and render hint out of the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // grid is a double, so size 16 gives a third; integer division would give 0.
    p.scale(size / grid, size / grid);
    draw_background(p);
    draw_sheet(p);
    draw_arrow(p);
    p.restore();
}

QImage draw_application_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the background leaves the corners uncovered.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint_application_icon(p, size);
    p.end();
    return image;
}

QIcon load_application_icon() {
    QIcon icon;
    for (int size : application_icon_sizes)
        icon.addPixmap(QPixmap::fromImage(draw_application_icon(size)));
    return icon;
}
