#pragma once

#include <string>

#include "ui/transfer_dialog.h"

class CSocket;

// The receive dialog (template 130, "приеми файл").
class receive_file : public transfer_dialog {
  public:
    receive_file();
    ~receive_file() override;

    std::u16string file_name = u"запази";
    std::u16string sender_number;
    std::u16string sender_label = u"въведи";
    CSocket* socket = nullptr;  // owned
    std::u16string own_number;
    std::u16string own_label;

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    void run_transfer() override;

  private:
    void message_map();
};
