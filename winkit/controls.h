#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

// The controls whose behaviour Qt's own widgets do not give in the form the dialogs need: a
// static that reports clicks (SS_NOTIFY), looks like it, and can show a long path or number
// by both its ends, an edit that reports losing the focus (EN_KILLFOCUS), and a push button
// that keeps the default-button frame on the focused button while its window is inactive.

class static_control : public QLabel {
    Q_OBJECT
  public:
    static_control(bool notify, QWidget* parent);

    // How a text that does not fit is shortened: not at all (cut at the right edge), in the
    // middle keeping its last path component whole where it can, or in the middle keeping
    // the port of a number (host:port) whole where it can. A shortened text is only drawn:
    // text() stays the whole text, and the tooltip's first line shows it.
    enum class elision { none, path, number };
    void set_elision(elision mode);
    void set_text(const QString& text);
    // What the control draws.
    QString shown_text() const;

    // Whether the control reports clicks (SS_NOTIFY).
    bool notifies() const { return notify_; }
    // What a click does, in a word for the tooltip; its last line while the control can be
    // clicked.
    void set_click_hint(const QString& hint);
    // A line of its own for the tooltip, above the click hint (empty: none).
    void set_extra_tip(const QString& tip);
    // A label that reports clicks can also be a tab stop: Enter and Space then act as a click.
    void set_tab_stop(bool tab_stop);
    // As a click does, when the control reports clicks and is enabled.
    void click();

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void refresh_tooltip();
    // The hand cursor and the hover look belong to a label that a click acts on now.
    bool clickable_now() const { return notify_ && isEnabled(); }

    bool notify_;
    elision elision_ = elision::none;
    bool hovered_ = false;
    QString click_hint_;
    QString extra_tip_;
};

// The middle of a path left out so that it fits width: the file name is kept whole as long as
// it fits alone, and is itself elided in the middle only when it does not.
QString elide_path(const QString& path, const QFontMetrics& metrics, int width);
// The same for a number, host:port, with the port in place of the file name.
QString elide_number(const QString& number, const QFontMetrics& metrics, int width);

class push_button : public QPushButton {
    Q_OBJECT
  public:
    push_button(const QString& text, QWidget* parent);

    // Whether the button draws the default-button frame. In an inactive window Qt hands the
    // frame back to the dialog's first default button when the focus leaves; a person still
    // expects it on the button that Enter will press once the window is active again.
    bool shows_default_frame() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class edit_control : public QLineEdit {
    Q_OBJECT
  public:
    explicit edit_control(QWidget* parent);

  signals:
    void kill_focus();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
};
