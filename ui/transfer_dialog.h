#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "platform/cancel_scope.h"
#include "sessions/messages.h"
#include "sessions/transfer_view.h"
#include "winkit/dialog.h"
#include "winkit/file_dialog.h"

class CSocket;
class QProgressBar;
class own_name_lookup;
struct socket_end;

// What receive_file and send_file have in common: the start-up with its socket, the
// click-to-edit pairs, the file choice, renew_socket, Cancel, and the frame around one run of
// OK. It holds the dialog's texts and owns its socket; each of the two names the texts as its
// controls call them.
class transfer_dialog : public CDialog, public transfer_view {
  public:
    bool OnInitDialog() override;
    // Frees the socket and ends the dialog. While OK's run is still going, it asks the run to
    // stop and closes the dialog once the run has returned.
    void OnCancel() override;

    // The handlers of the message maps.
    void on_ok();
    void pick_file();
    void open_number_edit();
    void close_number_edit();
    void open_own_number();
    void close_own_number();

    // transfer_view
    // OK disabled, the typed number folded back into its label as close_number_edit does,
    // the three labels disabled; then the texts and the settings' speed modes.
    run_input run_began() override;
    // The controls run_began disabled enabled again, always in this order: the number label,
    // the own-number label, the file label, OK.
    void run_ended() override;
    void message_box(const std::u16string& text) override;
    progress_bar& progress() override;
    void renew_socket() override;
    // Null after Cancel, or when no socket could be allocated.
    CSocket* socket() override { return socket_.get(); }
    // In the title, where it is seen without moving a control, until the run ends.
    void last_turned_away(const std::u16string& looked_up, const std::u16string& dotted) override;

    // The speed modes in the settings as they are now; a run takes them when OK is pressed.
    transfer_options options() const;
    // GetDlgItem(id)->EnableWindow(enable).
    void enable_control(int id, bool enable);

    // True from the press of OK until its run has returned.
    bool running() const { return running_; }

  protected:
    struct layout {
        int template_id;
        int peer_edit;   // idc_sender_number or idc_recipient_number
        int peer_label;  // idc_sender_label or idc_recipient_label
        file_dialog_kind file_dialog;
        // What a click on the file label and on the number label does, in their tooltips.
        std::u16string_view file_hint;
        std::u16string_view number_hint;
    };
    // The texts the controls exchange with UpdateData.
    struct texts {
        std::u16string file_name;
        std::u16string peer_number;
        std::u16string peer_label;
        std::u16string own_number;
        std::u16string own_label;
    };

    transfer_dialog(const layout& layout, texts initial);
    ~transfer_dialog() override;

    // Constructed before the dialogs' own members, which refer to it by their names.
    texts texts_;

    // run_receive or run_send.
    virtual void run_transfer() = 0;

    // The five texts to and from their controls; the peer number's by the layout's ids.
    void DoDataExchange(CDataExchange& dx) override;

    // A path chosen in the file dialog, or given to the window in another way, becomes
    // file_name, unless it is empty or too long for the system (which is told).
    void take_chosen_file(const std::optional<QString>& chosen);

  private:
    class progress_adapter;

    // OK, Cancel and the click-to-edit pairs bound to their handlers.
    void message_map();
    // GetDlgItem(id)->ShowWindow(SW_SHOW or SW_HIDE).
    void show_control(int id, bool show);
    // With [window] keyboard=true: the labels are tab stops, and an edit that opens takes
    // the focus, so that Tab leaves and closes it.
    void show_edit_instead_of_label(int edit, int label);

    // What make_socket says when it fails: at start-up, or on renewal.
    struct socket_texts {
        std::u16string_view not_allocated;
        std::span<const coded_message> table;  // by the code of a failed Create
        std::u16string (*fixed_port_in_use)(unsigned port);
        QString caption;
    };
    // A new socket in place of the old one, which is closed and freed first, on the port the
    // settings give (transfer/port; 0: the system chooses). False after the failure's message.
    bool make_socket(const socket_texts& texts);
    // The own number of the socket into own_number and own_label and the controls, or the
    // lookup's message and "грешка"; false in that case.
    bool show_own_number();
    // The name form of the own number as the own-number controls' tooltip, once known; none
    // while it is looked up or when there is no number.
    void show_own_name_tip(const socket_end* dotted);
    void show_socket_error(std::span<const coded_message> texts, int code, const QString& caption);

    layout layout_;
    std::unique_ptr<CSocket> socket_;
    unsigned port_ = 0;  // the port socket_ was made on; 0: the system chose
    std::unique_ptr<progress_adapter> progress_;
    std::unique_ptr<own_name_lookup> name_lookup_;
    cancel_token cancel_;
    QString caption_;  // the title as it was when OK was pressed
    bool running_ = false;
    bool close_after_run_ = false;
    bool keyboard_ = false;
};
