#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where the program's message boxes go: by default a QMessageBox with the caption, the text,
// no icon and an OK button, run modally over its owner. A test puts its own sink in place to
// read what would have been shown.
using message_box_sink =
    std::function<void(QWidget* owner, const QString& caption, const QString& text)>;

// Returns the sink that was in place; an empty sink puts the default back.
message_box_sink set_message_box_sink(message_box_sink sink);

// CWnd::MessageBox and AfxMessageBox with MB_OK: one call shows one box and returns when the
// user has closed it.
void show_message_box(QWidget* owner, const QString& caption, const QString& text);

// The caption is the application's name, as the platform gives it.
void AfxMessageBox(const QString& text);
