/*
 * Supplies a dialog's two fonts: the application's font for measuring and a reduced copy of it for
 * texts.
 */
#include "winkit/dialog_font.h"

#include <QApplication>

namespace {

constexpr double text_scale = 0.9;

}  // namespace

QFont dialog_layout_font() {
    return QApplication::font();
}

QFont dialog_text_font(const QFont& layout_font) {
    QFont text = layout_font;
    // pointSizeF() is -1 for a font sized in pixels; its pixel size is scaled instead and
    // truncated, 15 to 13.
    if (layout_font.pointSizeF() > 0)
        text.setPointSizeF(layout_font.pointSizeF() * text_scale);
    else
        text.setPixelSize(static_cast<int>(layout_font.pixelSize() * text_scale));
    return text;
}
