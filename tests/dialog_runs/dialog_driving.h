#pragma once

#include <QString>
#include <vector>

#include "winkit/message_box.h"

class CDialog;
class QWidget;

// Working a transfer dialog as its user does: clicks on its real controls, typed text, a file
// chosen in the file dialog.

void click(QWidget* widget);
void click_control(CDialog& dialog, int id);
void choose_file(CDialog& dialog, const QString& path);
// Clicks the peer-number label, types the number into the edit that appears and leaves it.
void type_peer_number(CDialog& dialog, int label, int edit, const QString& number);
// What the own-number label shows.
QString own_number(const CDialog& dialog);
int progress_position(const CDialog& dialog);

struct shown_message {
    QString caption;
    QString text;
    int progress;  // the dialog's progress bar when the box came up
};

// Takes the place of the dialog's message boxes while it lives, and writes down what they
// would show.
class message_recorder {
  public:
    explicit message_recorder(CDialog& dialog);
    ~message_recorder();
    message_recorder(const message_recorder&) = delete;
    message_recorder& operator=(const message_recorder&) = delete;
    std::vector<QString> texts() const;
    std::vector<shown_message> shown;

  private:
    CDialog& dialog_;
    message_box_sink previous_;
};
