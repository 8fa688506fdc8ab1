/*
 * Grabs windows as pictures, writes them as PNG and drives dialogs without a user. A picture must
 * be taken while the window is showing, so it belongs in the prepare step of a modal run.
 */
#include "tests/ui/window_pictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "ui/transfer_dialog.h"
#include "winkit/dialog.h"

QPixmap picture_of(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) return window.grab();
    // The two rectangles differ only once a frame is added; without a window manager this waits
    // the full 3 seconds.
    const bool framed =
        QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 3000);
    if (!framed) return window.grab();
    QTest::qWait(300);  // the window manager draws the frame after it has placed the window
    return picture_of_screen(window.frameGeometry());
}

QPixmap picture_of_screen(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 grabs the screen itself, so overlapping windows are included.
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

bool save_picture(const QPixmap& picture, const QString& path) {
    if (picture.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

void run_and_close(CDialog& dialog, const std::function<void()>& prepare) {
    // Queued before DoModal blocks, this fires inside its event loop.
    QTimer::singleShot(0, &dialog, [&dialog, prepare] {
        if (prepare) prepare();
        dialog.OnCancel();
    });
    dialog.DoModal();
}

void type_number(transfer_dialog& d, int edit, const QString& number) {
    d.open_number_edit();
    SetWindowText(d.GetDlgItem(edit), number);
    d.close_number_edit();
}
