#include "winkit/controls.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

static_control::static_control(bool notify, QWidget* parent) : QLabel(parent), notify_(notify) {
    // A static shows its text as it is: no markup, and an ampersand stays an ampersand.
    setTextFormat(Qt::PlainText);
    // Text that does not fit is cut at the right edge rather than wrapped out of sight below.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    if (notify_) setCursor(Qt::PointingHandCursor);
}

void static_control::set_elision(elision mode) {
    elision_ = mode;
    refresh_tooltip();
    update();
}

void static_control::set_text(const QString& text) {
    setText(text);
    refresh_tooltip();
    // Qt tells a screen reader of a new text only while the name is the text itself.
    if (!accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString static_control::shown_text() const {
    const int width = contentsRect().width();
    switch (elision_) {
        case elision::none:
            break;
        case elision::path:
            return elide_path(text(), fontMetrics(), width);
        case elision::number:
            return elide_number(text(), fontMetrics(), width);
    }
    return text();
}

void static_control::set_click_hint(const QString& hint) {
    click_hint_ = hint;
    refresh_tooltip();
}

void static_control::set_extra_tip(const QString& tip) {
    extra_tip_ = tip;
    refresh_tooltip();
}

void static_control::set_tab_stop(bool tab_stop) {
    // Tab reaches it, a click does not take the focus: a click works as it always did.
    setFocusPolicy(notify_ && tab_stop ? Qt::TabFocus : Qt::NoFocus);
}

void static_control::click() {
    if (clickable_now()) emit clicked();
}

void static_control::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void static_control::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (activates && plain && (focusPolicy() & Qt::TabFocus)) {
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void static_control::paintEvent(QPaintEvent* event) {
    const bool underlined = hovered_ && clickable_now();
    if (elision_ == elision::none && !underlined && !hasFocus()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QFont look = font();
    look.setUnderline(underlined);
    painter.setFont(look);
    const QString shown = shown_text();
    int flags = static_cast<int>(alignment());
    if (elision_ != elision::none) flags |= Qt::TextSingleLine;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shown,
                          foregroundRole());
    if (hasFocus()) {
        // Around the text, inside the label: the label keeps its size.
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = painter.boundingRect(contentsRect(), flags, shown).intersected(rect());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void static_control::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh_tooltip();
}

void static_control::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    hovered_ = true;
    update();
}

void static_control::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    hovered_ = false;
    update();
}

void static_control::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // While a run has the label disabled, nothing says it can be clicked.
    if (clickable_now())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    refresh_tooltip();
    update();
}

void static_control::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    update();
}

void static_control::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

void static_control::refresh_tooltip() {
    QStringList lines;
    if (elision_ != elision::none && shown_text() != text()) lines << text();
    if (!extra_tip_.isEmpty()) lines << extra_tip_;
    if (clickable_now() && !click_hint_.isEmpty()) lines << click_hint_;
    setToolTip(lines.join(u'\n'));
}

namespace {

// The text up to its last separator elided in the middle, and from there on kept whole as
// long as that part fits alone.
QString elide_keeping_last_part(const QString& text, QChar separator, const QFontMetrics& metrics,
                                int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
    // With its separator, so the cut shows that something before it was left out.
    const QString last = text.mid(at);
    const int last_width = metrics.horizontalAdvance(last);
    if (last_width >= width) return metrics.elidedText(text.mid(at + 1), Qt::ElideMiddle, width);
    return metrics.elidedText(text.left(at), Qt::ElideMiddle, width - last_width) + last;
}

}  // namespace

QString elide_path(const QString& path, const QFontMetrics& metrics, int width) {
    return elide_keeping_last_part(path, u'/', metrics, width);
}

QString elide_number(const QString& number, const QFontMetrics& metrics, int width) {
    return elide_keeping_last_part(number, u':', metrics, width);
}

push_button::push_button(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

bool push_button::shows_default_frame() const {
    if (isActiveWindow()) return isDefault();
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
    if (event->type() == QEvent::ActivationChange) update();
}

edit_control::edit_control(QWidget* parent) : QLineEdit(parent) {
    // An edit of the platform takes no drops; a file dropped on it goes to its window.
    setAcceptDrops(false);
}

void edit_control::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu (copy, select all) keeps the focus where it is.
    if (event->reason() != Qt::PopupFocusReason) emit kill_focus();
}
