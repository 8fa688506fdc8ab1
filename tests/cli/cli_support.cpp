/*
 * Sets up what the command-line tests run against and drives the program under test. The
 * environment of a cli_folder goes to the child processes, which keeps their settings inside that
 * folder. cli_pair fixes the host and both ports when constructed and builds each command line
 * from them, while scripted_sender plays the sending end inside the test process over its own
 * socket. With it, connect_to has to succeed before the header and chunk can be sent.
 */
#include "tests/cli/cli_support.h"

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

#include "core/peer_number.h"
#include "core/text.h"
#include "platform/archive.h"
#include "platform/socket_file.h"
#include "tests/support/wire_bytes.h"

std::string cli_binary() {
    return HALVIK_CLI_PATH;
}

cli_folder::cli_folder() {
    std::filesystem::create_directories(path() / "config");
    std::filesystem::create_directories(path() / "system-config");
}

std::vector<std::string> cli_folder::environment() const {
    return {"XDG_CONFIG_HOME=" + (path() / "config").string(),
            "XDG_CONFIG_DIRS=" + (path() / "system-config").string()};
}

void write_start_value(const cli_folder& folder, const std::string& value) {
    const auto file =
        folder.config_home() / "Local AppWizard-Generated Applications" / "halvik.conf";
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // permissions change and before the caller starts a program.
    std::ofstream(file, std::ios::binary) << "[keystream]\nstart_value=" << value << "\n";
    std::filesystem::permissions(file, std::filesystem::perms(0600));
}

std::string own_host() {
    CSocket socket;
    socket_end end;
    if (!socket.Create(0) || !local_number(socket, end)) throw std::runtime_error("own number");
    return to_utf8(end.host);
}

unsigned free_port() {
    // The system may give the port it gave last again once that socket is closed, and a
    // receiver and a sender on one port would fail the test by chance.
    static std::set<unsigned> handed_out;
    for (;;) {
        CSocket socket;
        socket_end end;
        if (!socket.Create(0) || !local_number(socket, end)) throw std::runtime_error("own number");
        // insert reports false for a port given out earlier, and the loop then asks the system for
        // another. The socket goes out of scope on return, which leaves the port free for the
        // caller.
        if (handed_out.insert(end.port).second) return end.port;
    }
}

std::string number_of(const std::string& own_number_line) {
    const std::string prefix = "твоят номер: ";
    // A line without the prefix gives an empty string. Otherwise "твоят номер: host:5000" gives
    // "host:5000"; size and substr both count bytes, so the Cyrillic letters are cut correctly.
    if (own_number_line.rfind(prefix, 0) != 0) return {};
    return own_number_line.substr(prefix.size());
}

std::array<unsigned char, 8> size_header(std::uint64_t size) {
    const bytes wire = expected_header(size);
    std::array<unsigned char, 8> header{};
    // The copy runs to the end of wire, so expected_header must give no more than 8 bytes.
    std::copy(wire.begin(), wire.end(), header.begin());
    return header;
}

cli_pair::cli_pair(const cli_folder& folder, const std::vector<std::string>& environment_additions)
    : host(own_host()),
      receiver_port(std::to_string(free_port())),
      sender_port(std::to_string(free_port())),
      environment_(folder.environment()) {
    environment_.insert(environment_.end(), environment_additions.begin(),
                        environment_additions.end());
}

bool cli_pair::start_receiver(const std::filesystem::path& target,
                              const std::vector<std::string>& options) {
    std::vector<std::string> argv{cli_binary(),  "receive", target.string(), "--port",
                                  receiver_port, "--from",  sender_number(), "--verbose"};
    argv.insert(argv.end(), options.begin(), options.end());
    receiver_ = std::make_unique<child_process>(argv, environment_);
    return receiver_->stderr_line("чакам връзка от изпращача " + sender_number()).has_value();
}

// Does not wait for the sender to say anything. sender_ is null until this has run, so sender()
// may only be called afterwards.
void cli_pair::start_sender(const std::filesystem::path& source,
                            const std::vector<std::string>& options) {
    std::vector<std::string> argv{cli_binary(), "send", source.string(),  "--port",
                                  sender_port,  "--to", receiver_number()};
    argv.insert(argv.end(), options.begin(), options.end());
    sender_ = std::make_unique<child_process>(argv, environment_);
}

scripted_sender::scripted_sender() {
    socket_end end;
    if (!socket.Create(0) || !local_number(socket, end))
        throw std::runtime_error("no socket for the scripted sender");
    number_ = to_utf8(format_peer_number(end));
}

bool scripted_sender::connect_to(child_process& receiver) {
    const auto receiver_line = receiver.stdout_line("твоят номер: ");
    if (!receiver_line || !receiver.stderr_line("чакам връзка")) return false;
    const auto number = split_peer_number(from_utf8(number_of(*receiver_line)));
    return socket.Connect(to_utf8(number.host), static_cast<unsigned>(number.port));
}

// Only the header carries size: with 12288 announced, 4096 bytes follow and the receiver is left
// mid-transfer.
bool scripted_sender::send_header_and_first_chunk(std::uint64_t size) {
    CSocketFile file(&socket);
    CArchive load(&file, CArchive::load), store(&file, CArchive::store);
    const auto header = size_header(size);
    unsigned char ack = 0;
    store.Write(header.data(), header.size());
    // The archive buffers what is written; without this flush the header could stay here while the
    // read below waits for its acknowledgement.
    store.Flush();
    if (load.Read(&ack, 1) != 1) return false;
    const bytes chunk = pattern_bytes(4096, 9);
    store.Write(chunk.data(), chunk.size());
    store.Flush();
    const bool acknowledged = load.Read(&ack, 1) == 1;
    store.Close();
    load.Close();
    return acknowledged;
}

scoped_tmpfs::scoped_tmpfs(const std::filesystem::path& at, const char* options)
    : path(at), mounted(::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0) {}

scoped_tmpfs::~scoped_tmpfs() {
    // MNT_DETACH takes the mount out of the folder even while something still holds a file open in
    // it.
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
}
