#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/transfer_stream.h"
#include "platform/socket.h"
#include "sessions/transfer_view.h"

// A transfer_view that writes down, in order, everything a run does to its dialog, and owns a
// real socket that renew_socket replaces, as the dialogs do.
class recording_view final : public transfer_view {
  public:
    recording_view(std::u16string file_name, std::u16string peer_number);

    void enable_control(int id, bool enable) override;
    void show_control(int id, bool show) override;
    void update_data(bool save_and_validate) override;
    void message_box(const std::u16string& text) override;
    progress_bar& progress() override { return bar_; }
    void renew_socket() override;
    std::u16string& file_name() override { return file_name_; }
    std::u16string& peer_number() override { return peer_number_; }
    std::u16string& peer_number_label() override { return peer_label_; }
    CSocket* socket() override { return socket_.get(); }
    transfer_options options() const override { return chosen_options; }
    void connection_turned_away(const std::u16string& looked_up,
                                const std::u16string& dotted) override;
    void last_turned_away(const std::u16string& looked_up, const std::u16string& dotted) override;

    // The socket's own number as the other side types it: the name service's host text for
    // loopback, and the port.
    std::u16string own_number() const;
    unsigned own_port() const;

    void drop_socket() { socket_.reset(); }
    void kill_socket() { socket_->Close(); }

    // "enable <id> <0|1>", "show <id> <0|1>", "update <0|1>", "message <text>", "pos <n>",
    // "renew".
    std::vector<std::string> events;
    std::vector<std::string> messages;  // UTF-8
    std::vector<int> positions;
    int renewals = 0;
    transfer_options chosen_options;  // what options() gives the run
    // Each connection turned away as halvik-cli's line shows it ("name (dotted)", or the dotted
    // number alone), and what the window's title showed as the last one, in order.
    std::vector<std::string> turned_away;
    std::vector<std::string> last_shown;
    // Called on the run's thread after each entry of turned_away.
    std::function<void()> after_turned_away;

  private:
    class recording_bar final : public progress_bar {
      public:
        explicit recording_bar(recording_view& view) : view_(view) {}
        void set_pos(int position) override;

      private:
        recording_view& view_;
    };

    std::u16string file_name_;
    std::u16string peer_number_;
    std::u16string peer_label_ = u"въведи";
    std::unique_ptr<CSocket> socket_;
    recording_bar bar_{*this};
};

// The events enable_control and show_control write.
std::string enable_event(int id, bool enable);
std::string show_event(int id, bool show);

// Where in events the first entry equal to event stands; events.size() when it is absent.
std::size_t position_of(const std::vector<std::string>& events, const std::string& event);
