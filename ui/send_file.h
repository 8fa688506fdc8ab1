#pragma once

#include <optional>
#include <string>

#include "ui/transfer_dialog.h"

// The send dialog (template 129, "изпрати файл").
class send_file : public transfer_dialog {
  public:
    send_file();

    // The dialog's members by its own names; transfer_dialog holds them.
    std::u16string& file_name = texts_.file_name;
    std::u16string& recipient_number = texts_.peer_number;
    std::u16string& recipient_label = texts_.peer_label;
    std::u16string& own_number = texts_.own_number;
    std::u16string& own_label = texts_.own_label;

    // The title tells that a refused connect is being tried again, and for how much longer;
    // no control of the template moves.
    void connect_retrying(std::optional<unsigned> seconds_left) override;

  protected:
    void run_transfer() override;

    // One regular file dropped on the window is the file to send, as if chosen with
    // "отвори"; anything else, or anything during a run, is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    std::optional<QString> title_before_retrying_;  // while a connect is tried again
};
