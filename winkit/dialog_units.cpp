/*
 * Measures a font and uses the result to turn template rectangles into pixels, all arithmetic
 * passing through MulDiv.
 */
#include "winkit/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cstdint>

dialog_base_units base_units_of(const QFont& font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(letters), metrics.height()};
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;  // as the system's own MulDiv
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Widened before the negation, since INT_MIN has no positive int counterpart.
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Half the divisor is added to the magnitude and the sign put back afterwards: MulDiv(-5, 1,
    // 2) gives (5 + 1) / 2 = 3, so -3.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace {

int x_pixels(int units, const dialog_base_units& base) {
    // The divisor is 208, so with a letters_width of 416, 7 units become 14 pixels.
    return MulDiv(units, base.letters_width, 4 * letter_count);
}

int y_pixels(int units, const dialog_base_units& base) {
    return MulDiv(units, base.cy, 8);
}

}  // namespace

QRect MapDialogRect(const QRect& units, const dialog_base_units& base) {
    return QRect(x_pixels(units.x(), base), y_pixels(units.y(), base),
                 x_pixels(units.width(), base), y_pixels(units.height(), base));
}
