#pragma once

#include <string>

#include "ui/transfer_dialog.h"

// The receive dialog (template 130, "приеми файл").
class receive_file : public transfer_dialog {
  public:
    receive_file();

    // The dialog's members by its own names; transfer_dialog holds them.
    std::u16string& file_name = texts_.file_name;
    std::u16string& sender_number = texts_.peer_number;
    std::u16string& sender_label = texts_.peer_label;
    std::u16string& own_number = texts_.own_number;
    std::u16string& own_label = texts_.own_label;

  protected:
    void run_transfer() override;
};
