/*
 * Turns dialog units into pixels: a font's measurements become the base units that scale each
 * rectangle, rounded through MulDiv.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cstdint>

dialog_base_units base_units_of(const QFont& font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return {MulDiv(metrics.horizontalAdvance(letters), 1, static_cast<int>(letters.size())),
            metrics.height()};
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;  // as the system's own MulDiv
    // Widened first, since the product of two ints can overflow an int.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Added to the magnitude before the truncating division: -7 * 2 / 4 becomes (14 + 2) / 4 = 4,
    // then -4.
    const std::int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const QRect& units, const dialog_base_units& base) {
    return QRect(MulDiv(units.x(), base.cx, 4), MulDiv(units.y(), base.cy, 8),
                 MulDiv(units.width(), base.cx, 4), MulDiv(units.height(), base.cy, 8));
}
