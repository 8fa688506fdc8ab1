#pragma once

#include <string>

#include "ui/transfer_dialog.h"

class CSocket;

// The send dialog (template 129, "изпрати файл").
class send_file : public transfer_dialog {
  public:
    send_file();
    ~send_file() override;

    std::u16string file_name = u"отвори";
    std::u16string recipient_number;
    std::u16string recipient_label = u"въведи";
    std::u16string own_number;
    std::u16string own_label = u"undefined";
    CSocket* socket = nullptr;  // owned

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    void run_transfer() override;

  private:
    void message_map();
};
