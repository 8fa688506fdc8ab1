#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tests/ui/run_modal.h"
#include "ui/dialog.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

// Calls body from the event loop that is running once the current handler has returned
// control to it: from inside a nested modal loop, or the pump of a running transfer.
void soon(QObject& context, std::function<void()> body);

struct shown_message {
    QWidget* owner;
    QString caption;
    QString text;
};

// Takes the place of the message boxes while it lives and keeps what they would have shown.
class message_recorder {
  public:
    explicit message_recorder(std::function<void(const shown_message&)> also = {});
    ~message_recorder();
    message_recorder(const message_recorder&) = delete;
    message_recorder& operator=(const message_recorder&) = delete;

    std::vector<shown_message> messages;

  private:
    message_box_sink previous_;
};

// Takes the place of the file dialogs: each call takes the next answer (nullopt: cancelled).
class file_dialog_script {
  public:
    explicit file_dialog_script(std::deque<std::optional<QString>> answers);
    ~file_dialog_script();
    file_dialog_script(const file_dialog_script&) = delete;
    file_dialog_script& operator=(const file_dialog_script&) = delete;

    std::vector<file_dialog_kind> asked;

  private:
    std::deque<std::optional<QString>> answers_;
    std::size_t next_ = 0;
    file_dialog_sink previous_;
};

// The widgets of a window that take the focus with Tab, in the order Tab visits them.
std::vector<QWidget*> tab_chain(QWidget& window);
