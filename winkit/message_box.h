#pragma once

#include <QString>
#include <functional>

class QWidget;

// CWnd::MessageBox and AfxMessageBox with MB_OK: one call shows one box and returns when the
// user has closed it. A window's boxes go to the sink its window_services hold.
using message_box_sink =
    std::function<void(QWidget* owner, const QString& caption, const QString& text)>;

// The desktop's own box: a QMessageBox with the caption, the text, no icon and an OK button,
// run modally over its owner (none: over no window).
void show_qt_message_box(QWidget* owner, const QString& caption, const QString& text);
