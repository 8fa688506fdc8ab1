#pragma once

#include <QFont>

// The font that a dialog's units are measured in: the desktop's own, as the templates' font
// has no counterpart here.
QFont dialog_layout_font();

// The font of the controls' texts. The templates' widths were drawn for a narrower font than
// the desktop sans, in which the longest Bulgarian labels would touch their neighbours, so
// the texts are a tenth smaller than the font that sets the layout.
QFont dialog_text_font(const QFont& layout_font);
