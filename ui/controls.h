#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

// The controls whose behaviour Qt's own widgets do not give in the form the dialogs need: a
// static that reports clicks (SS_NOTIFY) and can show a long path by its end, an edit that
// reports losing the focus (EN_KILLFOCUS), and a push button that keeps the default-button
// frame on the focused button while its window is inactive.

class static_control : public QLabel {
    Q_OBJECT
  public:
    static_control(bool notify, QWidget* parent);

    // Shows a text that does not fit elided in the middle, keeping its last path component
    // whole where it can, and the whole text in a tooltip. text() stays the whole text.
    void set_elide_path(bool elide);
    void set_text(const QString& text);
    // What the control draws.
    QString shown_text() const;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh_tooltip();

    bool notify_;
    bool elide_path_ = false;
};

// The middle of a path left out so that it fits width: the file name is kept whole as long as
// it fits alone, and is itself elided in the middle only when it does not.
QString elide_path(const QString& path, const QFontMetrics& metrics, int width);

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
