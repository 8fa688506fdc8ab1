#pragma once

#include <QLabel>
#include <QLineEdit>

// The two controls whose notifications Qt's own widgets do not give in the form the message
// maps bind: a static that reports clicks (SS_NOTIFY) and an edit that reports losing the
// focus (EN_KILLFOCUS).

class static_control : public QLabel {
    Q_OBJECT
  public:
    static_control(bool notify, QWidget* parent);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool notify_;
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
