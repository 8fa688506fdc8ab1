/*
 * Adds to Qt's label, button and line edit the signals and drawing that the dialogs rely on. In
 * path mode the label works out its visible text from the full text, the font and the width at
 * each paint, and the tooltip is refreshed by the same calculation when the text or size changes.
 * The button changes only the frame it paints and leaves Qt's default flag alone.
 */
#include "ui/controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

static_control::static_control(bool notify, QWidget* parent) : QLabel(parent), notify_(notify) {
    // A static shows its text as it is: no markup, and an ampersand stays an ampersand.
    setTextFormat(Qt::PlainText);
    // Text that does not fit is cut at the right edge rather than wrapped out of sight below.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
}

void static_control::set_elide_path(bool elide) {
    elide_path_ = elide;
    refresh_tooltip();
    update();
}

void static_control::set_text(const QString& text) {
    setText(text);
    refresh_tooltip();
}

QString static_control::shown_text() const {
    if (!elide_path_) return text();
    return elide_path(text(), fontMetrics(), contentsRect().width());
}

void static_control::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press on the label that is dragged off and released elsewhere does not count as a click.
    if (notify_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clicked();
}

void static_control::paintEvent(QPaintEvent* event) {
    if (!elide_path_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                     shown_text());
}

void static_control::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh_tooltip();
}

void static_control::refresh_tooltip() {
    if (!elide_path_) return;
    // An empty tooltip removes the one left from a narrower size or a longer text.
    setToolTip(shown_text() == text() ? QString() : text());
}

QString elide_path(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash the whole string is treated as a file name.
    if (slash < 0) return metrics.elidedText(path, Qt::ElideMiddle, width);
    const QString name = path.mid(slash);  // with its slash, so the cut shows a folder was left out
    const int name_width = metrics.horizontalAdvance(name);
    if (name_width >= width) return metrics.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
    // The folder gets what the name leaves: with width 200 and a name of 70 pixels, it is elided
    // to 130.
    return metrics.elidedText(path.left(slash), Qt::ElideMiddle, width - name_width) + name;
}

push_button::push_button(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

bool push_button::shows_default_frame() const {
    if (isActiveWindow()) return isDefault();
    // An inactive window still remembers its focus widget, so the button that will regain the
    // focus can be found here.
    const auto* focused = qobject_cast<const QPushButton*>(window()->focusWidget());
    if (focused && focused->autoDefault()) return focused == this;
    return isDefault();
}

void push_button::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (shows_default_frame())
        option.features |= QStyleOptionButton::DefaultButton;
    else
        option.features &= ~QStyleOptionButton::DefaultButton;
    painter.drawControl(QStyle::CE_PushButton, option);
}

void push_button::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Activation decides which rule shows_default_frame applies, so the frame has to be painted
    // again.
    if (event->type() == QEvent::ActivationChange) update();
}

edit_control::edit_control(QWidget* parent) : QLineEdit(parent) {}

void edit_control::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu (copy, select all) keeps the focus where it is.
    if (event->reason() != Qt::PopupFocusReason) emit kill_focus();
}
