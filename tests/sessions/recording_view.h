#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/transfer_stream.h"
#include "platform/socket.h"
#include "sessions/transfer_view.h"

// A transfer_view that writes down, in order, everything a run tells its dialog, and owns a
// real socket that renew_socket replaces, as the dialogs do.
class recording_view final : public transfer_view {
  public:
    recording_view(std::u16string file_name, std::u16string peer_number);

    run_input run_began() override;
    void run_ended() override;
    void message_box(const std::u16string& text) override;
    progress_bar& progress() override { return bar_; }
    void renew_socket() override;
    CSocket* socket() override { return socket_.get(); }
    void connection_turned_away(const std::u16string& looked_up,
                                const std::u16string& dotted) override;
    void last_turned_away(const std::u16string& looked_up, const std::u16string& dotted) override;

    // What the next run is given: the file and the other side's number.
    std::u16string& file_name() { return file_name_; }
    std::u16string& peer_number() { return peer_number_; }

    // The socket's own number as the other side types it: the name service's host text for
    // loopback, and the port.
    std::u16string own_number() const;
    unsigned own_port() const;

    void drop_socket() { socket_.reset(); }
    void kill_socket() { socket_->Close(); }

    // "began", "message <text>", "pos <n>", "renew", "ended".
    std::vector<std::string> events;
    std::vector<std::string> messages;  // UTF-8
    std::vector<int> positions;
    int renewals = 0;
    transfer_options chosen_options;  // the speed modes the run is given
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
    std::unique_ptr<CSocket> socket_;
    recording_bar bar_{*this};
};

// Where in events the first entry equal to event stands; events.size() when it is absent.
std::size_t position_of(const std::vector<std::string>& events, const std::string& event);
