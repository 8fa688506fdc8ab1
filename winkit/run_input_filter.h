#pragma once

#include <QObject>
#include <functional>

class QWidget;

// While a handler of the dialog waits in a blocking call, the pump dispatches events so that
// windows repaint and a progress bar moves; user input must not reach the windows in that
// time. Installed on the application for one such run, this filter drops input to every
// window except modal ones other than the dialog (the message boxes the run shows), and turns
// the three ways of closing the dialog (its Cancel button, Esc in it, its close box) into one
// call of on_cancel.
class run_input_filter : public QObject {
  public:
    run_input_filter(QWidget& dialog, QWidget& cancel_button, std::function<void()> on_cancel);
    ~run_input_filter() override;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    QWidget& dialog_;
    QWidget& cancel_button_;
    std::function<void()> on_cancel_;
};
