#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "tests/cli/child_process.h"
#include "tests/support/loopback_up.h"
#include "tests/support/temp_folder.h"

// What the command-line tests share: the program under test, a folder of files, and the
// loopback-only network namespace they run in.

std::string cli_binary();

// A temporary folder that also holds empty settings folders, so that no test reads the
// settings of the machine it runs on.
class cli_folder : public temp_folder {
  public:
    cli_folder();
    // XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing into this folder.
    std::vector<std::string> environment() const;
    std::filesystem::path config_home() const { return path() / "config"; }
};

// A private start value, not the built-in one, and the settings file of folder that puts it in
// force for the programs started with folder's environment.
inline const std::string private_start_value =
    "13198A2E03707344A4093822299F31D0082EFA98EC4E6C89243F6A8885A308D3";
void write_start_value(const cli_folder& folder, const std::string& value);

// The host text this machine's own numbers show (in the tests' namespace, loopback's name).
std::string own_host();
// A port that nothing listens on now and that this test program has not handed out before; in
// the tests' namespace nothing else takes it.
unsigned free_port();

// "твоят номер: host:port" -> "host:port"
std::string number_of(const std::string& own_number_line);

// The 8 bytes a sender puts first for a file of size bytes, under the start value in force.
std::array<unsigned char, 8> size_header(std::uint64_t size);

// A receiver and a sender given each other's numbers on their command lines, as a script runs
// them: both ports chosen beforehand, the receiver started first, the sender once the
// receiver waits. The ports stay the same for every start.
class cli_pair {
  public:
    // environment_additions: for both programs, beside the folder's settings.
    explicit cli_pair(const cli_folder& folder,
                      const std::vector<std::string>& environment_additions = {});

    // `receive target --port … --from <sender> --verbose`, options after; true once the
    // receiver says that it waits for exactly that sender.
    bool start_receiver(const std::filesystem::path& target,
                        const std::vector<std::string>& options = {});
    // `send source --port … --to <receiver>`, options after.
    void start_sender(const std::filesystem::path& source,
                      const std::vector<std::string>& options = {});

    child_process& receiver() { return *receiver_; }
    child_process& sender() { return *sender_; }
    std::string receiver_number() const { return host + ":" + receiver_port; }
    std::string sender_number() const { return host + ":" + sender_port; }

    const std::string host;
    const std::string receiver_port;
    const std::string sender_port;

  private:
    std::vector<std::string> environment_;
    std::unique_ptr<child_process> receiver_;
    std::unique_ptr<child_process> sender_;
};

// A socket of the test's own that plays the sender for a receiver started with its number
// (--from number() --verbose), speaking the protocol as the test scripts it.
class scripted_sender {
  public:
    scripted_sender();  // bound to a port of its own
    const std::string& number() const { return number_; }

    // Once the receiver has shown its own number and says that it waits: connects to it.
    bool connect_to(child_process& receiver);
    // The size header of a file of size bytes, then its first chunk (4096 bytes of
    // pattern_bytes(…, 9)), each sent once what came before was acknowledged; true once the
    // chunk's acknowledgement is in too.
    bool send_header_and_first_chunk(std::uint64_t size);

    CSocket socket;

  private:
    std::string number_;
};

// A tmpfs on a folder of the test, in its own mount namespace, for as long as it lives.
struct scoped_tmpfs {
    scoped_tmpfs(const std::filesystem::path& at, const char* options);
    ~scoped_tmpfs();
    scoped_tmpfs(const scoped_tmpfs&) = delete;
    scoped_tmpfs& operator=(const scoped_tmpfs&) = delete;

    std::filesystem::path path;
    bool mounted;
};
