/*
 * Filters events at the application object for as long as an instance lives, so eventFilter sees a
 * widget's events before the widget does. Painting, timers and whatever else is_user_input does
 * not list pass through, while input is swallowed, a cancelling gesture calling on_cancel_ first.
 * The close test has to precede the input test, because a close event is not listed as input and
 * would be let through there.
 */
#include "winkit/run_input_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace {

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

run_input_filter::run_input_filter(QWidget& dialog, QWidget& cancel_button,
                                   std::function<void()> on_cancel)
    : dialog_(dialog), cancel_button_(cancel_button), on_cancel_(std::move(on_cancel)) {
    QCoreApplication::instance()->installEventFilter(this);
}

run_input_filter::~run_input_filter() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool run_input_filter::eventFilter(QObject* receiver, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return false;  // window-level events reach the widgets, and are judged there

    if (event->type() == QEvent::Close && widget == &dialog_) {
        // A close event starts out accepted, and Qt would hide the dialog if it stayed so, even
        // though the filter returns true.
        event->ignore();
        on_cancel_();
        return true;
    }
    if (!is_user_input(event->type())) return false;

    QWidget* window = widget->window();
    // Comparing top-level windows lets the buttons and other children of a modal box keep their
    // input too.
    if (window != &dialog_ && window->isModal()) return false;

    if (window == &dialog_) {
        // The button never receives this release and so emits no click; a left release within its
        // rectangle stands in for one.
        if (event->type() == QEvent::MouseButtonRelease && widget == &cancel_button_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                cancel_button_.rect().contains(mouse->position().toPoint()))
                on_cancel_();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Holding Esc repeats KeyPress, so on_cancel_ can be called several times in one run.
            on_cancel_();
        }
    }
    return true;
}
