#pragma once

#include <QFont>
#include <QRect>

// Dialog units: a quarter of the dialog font's average character width across, an eighth of
// its character height down, so a template keeps its proportions with any font. The average
// width is measured over "A".."Z" and "a".."z" and kept as the exact fraction
// letters_width / 52; only the pixel values are rounded. (Rounding the average to whole
// pixels first would make the layout up to 7 % narrower than its text.)
struct dialog_base_units {
    int letters_width = 0;  // QFontMetrics::horizontalAdvance of the 52 letters
    int cy = 0;             // QFontMetrics::height()
};

inline constexpr int letter_count = 52;

dialog_base_units base_units_of(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// A rectangle in dialog units to pixels: x and width * (letters_width / 52) / 4, y and
// height * cy / 8, each rounded to the nearest pixel.
QRect MapDialogRect(const QRect& units, const dialog_base_units& base);
