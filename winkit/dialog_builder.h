#pragma once

#include <QWidget>
#include <utility>
#include <vector>

#include "winkit/dialog_template.h"

// Makes the controls of a template as children of the dialog, placed in pixels from the
// dialog's font, and sets the tab order to the template order. Returns (id, control) in
// template order.
std::vector<std::pair<int, QWidget*>> build_controls(QWidget& dialog, const dialog_template& tmpl);
