/*
 * Pairs a window's accessible texts with its controls by position, so both lists must keep the
 * same order.
 */
#include "ui/control_descriptions.h"

#include "texts/window_texts.h"
#include "winkit/dialog.h"
#include "winkit/qt_text.h"

void describe_controls(CDialog& dialog) {
    const auto texts = window_texts::accessible_texts(dialog.template_data().id);
    const auto& controls = dialog.controls();
    // Stops at the shorter list; an id without texts changes nothing.
    for (std::size_t i = 0; i < texts.size() && i < controls.size(); ++i) {
        QWidget* control = controls[i].second;
        if (!texts[i].name.empty()) control->setAccessibleName(qt_text(texts[i].name));
        control->setAccessibleDescription(qt_text(texts[i].description));
    }
}
