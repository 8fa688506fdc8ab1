#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/transfer_stream.h"
#include "platform/socket.h"
#include "sessions/transfer_view.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_folder.h"

// What the reliability tests share: a transfer dialog without a window, the process's own
// counts, folders and mounts of the test's mount namespace, and the bytes a sender puts on
// the wire.

class recorded_progress : public progress_bar {
  public:
    void set_pos(int position) override { positions.push_back(position); }
    std::vector<int> positions;
};

// A dialog as the sessions see it: the file and number a run is given, a socket renewed on
// request, and the messages it would have shown, in order.
class test_view : public transfer_view {
  public:
    test_view();
    run_input run_began() override { return {file_name_, peer_number_, options}; }
    void message_box(const std::u16string& text) override { messages.push_back(text); }
    progress_bar& progress() override { return bar; }
    void renew_socket() override;
    CSocket* socket() override { return socket_.get(); }

    std::u16string& file_name() { return file_name_; }
    std::u16string& peer_number() { return peer_number_; }

    // The peer number this dialog would show.
    std::u16string own_number();
    unsigned own_port();

    transfer_options options;  // the speed modes a run is given
    std::vector<std::u16string> messages;
    recorded_progress bar;
    int renewals = 0;

  private:
    std::unique_ptr<CSocket> socket_;
    std::u16string file_name_;
    std::u16string peer_number_;
};

// Runs one session on a thread of its own. The constructor returns once the session waits
// on its socket (its pump has run, which happens only inside a wait) or has ended, so a
// scripted sender can connect to a receiver that is sure to be listening.
enum class session_role { receive, send };

struct session_options {
    // Root overrides file permissions; without this the session meets mode bits as any
    // user does.
    bool without_file_override = false;
};

class background_session {
  public:
    background_session(test_view& view, session_role role, session_options options = {});
    ~background_session();  // joins
    void join();

  private:
    struct state;
    std::unique_ptr<state> state_;
};

class background_receive : public background_session {
  public:
    explicit background_receive(test_view& view)
        : background_session(view, session_role::receive) {}
};

// The peer number a socket's own end shows, and its port.
std::u16string own_number_of(const CSocket& socket);
unsigned port_of(const CSocket& socket);

// The resident and peak resident memory of this process in KiB.
std::size_t resident_kib();
std::size_t peak_resident_kib();

// Every regular file under folder with its content, for before/after comparisons.
std::map<std::string, bytes> snapshot(const std::filesystem::path& folder);

// The stream a sender with the program's start value sends for content: 8 header bytes,
// then the scrambled content.
bytes encode_stream(const bytes& content);

// A scratch folder removed with everything in it, mounts included, when the test ends.
class scratch_folder {
  public:
    scratch_folder();
    ~scratch_folder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Mounts in the test's own mount namespace (the tests run under `with_own_loopback -m`).
void mount_tmpfs(const std::filesystem::path& at, const std::string& options);
void remount_read_only(const std::filesystem::path& at);
void bind_read_only(const std::filesystem::path& path);  // a file or folder over itself
void unmount(const std::filesystem::path& at);

// Drops the calling thread's power to override file permissions, so that root meets mode
// bits as any user does. Other threads keep theirs.
void drop_file_override_on_this_thread();

// Ends a connection with a reset instead of an orderly close.
void reset_connection(CSocket& socket);

// Returns once the socket listening on port (in this network namespace) has no connection
// left waiting for its accept: a reset that comes after that reaches a connection the
// receiver has taken, not one that it would find already gone and turn away.
void wait_until_accepted(unsigned port);

std::string narrow(const std::u16string& text);
std::u16string widen(const std::string& text);
