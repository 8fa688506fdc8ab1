#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tests/ui/run_modal.h"
#include "winkit/dialog.h"
#include "winkit/window_services.h"

// Calls body from the event loop that is running once the current handler has returned
// control to it: from inside a nested modal loop, or the pump of a running transfer.
void soon(QObject& context, std::function<void()> body);

struct shown_message {
    QWidget* owner;
    QString caption;
    QString text;
};

// Takes the place of the message boxes of the windows whose services it is given (a dialog,
// and the windows it opens; or the application object) and keeps what they would have
// shown. It must outlive their last box.
class message_recorder {
  public:
    explicit message_recorder(std::function<void(const shown_message&)> also = {});
    explicit message_recorder(window_services& services,
                              std::function<void(const shown_message&)> also = {});
    message_recorder(const message_recorder&) = delete;
    message_recorder& operator=(const message_recorder&) = delete;

    void record(window_services& services);

    std::vector<shown_message> messages;

  private:
    std::function<void(const shown_message&)> also_;
};

// Takes the place of the file dialogs of the windows whose services it is given: each call
// takes the next answer (nullopt: cancelled). It must outlive their last file dialog.
class file_dialog_script {
  public:
    explicit file_dialog_script(std::deque<std::optional<QString>> answers);
    file_dialog_script(window_services& services, std::deque<std::optional<QString>> answers);
    file_dialog_script(const file_dialog_script&) = delete;
    file_dialog_script& operator=(const file_dialog_script&) = delete;

    void answer(window_services& services);

    std::vector<file_dialog_kind> asked;

  private:
    std::deque<std::optional<QString>> answers_;
    std::size_t next_ = 0;
};

// The widgets of a window that take the focus with Tab, in the order Tab visits them.
std::vector<QWidget*> tab_chain(QWidget& window);
