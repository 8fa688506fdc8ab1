#include "ui/controls.h"

#include <QFocusEvent>
#include <QMouseEvent>

static_control::static_control(bool notify, QWidget* parent) : QLabel(parent), notify_(notify) {
    // A static shows its text as it is: no markup, and an ampersand stays an ampersand.
    setTextFormat(Qt::PlainText);
    // Text that does not fit is cut at the right edge rather than wrapped out of sight below.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
}

void static_control::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (notify_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clicked();
}

edit_control::edit_control(QWidget* parent) : QLineEdit(parent) {}

void edit_control::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu (copy, select all) keeps the focus where it is.
    if (event->reason() != Qt::PopupFocusReason) emit kill_focus();
}
