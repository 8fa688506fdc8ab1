#pragma once

#include <QFont>
#include <QRect>

// Dialog units: a quarter of the dialog font's average character width across, an eighth of
// its character height down, so a template keeps its proportions with any font.
struct dialog_base_units {
    int cx = 0;  // average width of "A".."Z" and "a".."z", rounded to the nearest pixel
    int cy = 0;  // QFontMetrics::height()
};

dialog_base_units base_units_of(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// A rectangle in dialog units to pixels: x and width * cx / 4, y and height * cy / 8.
QRect MapDialogRect(const QRect& units, const dialog_base_units& base);
