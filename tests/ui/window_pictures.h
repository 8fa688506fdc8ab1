#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>

class CDialog;
class QWidget;
class transfer_dialog;

// What the programs that take pictures of the windows share. Under an X server with a window
// manager the pictures show a window as a person sees it, title bar and frame included; under
// the offscreen platform they show the client area only.

// The window with its frame from the screen once the window manager has framed it, or its
// client area where there is no window manager.
QPixmap picture_of(QWidget& window);
// A part of the screen as it is now: the window and what lies over it (a tooltip).
QPixmap picture_of_screen(const QRect& area);

// Writes the picture as PNG; false (and a line on standard error) when it cannot.
bool save_picture(const QPixmap& picture, const QString& path);

// Runs the dialog modally; once it is on the screen, calls prepare, and ends the dialog as
// the user would.
void run_and_close(CDialog& dialog, const std::function<void()>& prepare);

// As the user types it: the label opens the edit, leaving the edit shows the number.
void type_number(transfer_dialog& d, int edit, const QString& number);
