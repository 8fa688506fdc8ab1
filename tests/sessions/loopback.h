#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

// What the session tests share: loopback numbers, scripted peers, temporary folders.

unsigned local_port(const CSocket& socket);

// The host text the name service gives for 127.0.0.1, as a receiver sees its sender.
const std::u16string& loopback_host();
std::u16string loopback_number(unsigned port);         // loopback_host():port
std::u16string dotted_loopback_number(unsigned port);  // 127.0.0.1:port

// True in a network namespace whose only interface is loopback.
bool network_isolated();

// A fresh network namespace starts with loopback down; the tests that run in one bring it up.
void bring_loopback_up_if_isolated();

// Open descriptors of this process: files, sockets, pipes.
std::size_t open_descriptors();

// A folder of its own under the system's temporary folder, removed with everything in it.
class temp_folder {
  public:
    temp_folder();
    ~temp_folder();
    const std::filesystem::path& path() const { return path_; }
    std::u16string file(const std::string& name) const;  // full path, UTF-16
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

std::vector<unsigned char> pattern_bytes(std::size_t size, unsigned seed = 1);
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> read_bytes(const std::filesystem::path& path);
std::filesystem::path native(const std::u16string& path);

// Runs one side of a transfer on a thread of its own. ready() returns once that thread first
// waits on a socket (so a receiver is listening), or once its work has ended.
class side_thread {
  public:
    explicit side_thread(std::function<void()> work);
    ~side_thread();
    void ready();
    void join();

  private:
    std::promise<void> waiting_;
    std::future<void> waiting_future_;
    std::once_flag signalled_;
    std::thread thread_;
};

// The 8 bytes a sender puts first for a file of size bytes.
std::vector<unsigned char> size_header(std::uint64_t size);

// One end of a connection that a test scripts byte by byte.
class raw_peer {
  public:
    raw_peer();  // bound to a port of its own
    unsigned port() const { return local_port(socket_); }
    std::u16string number() const { return loopback_number(port()); }

    bool connect(unsigned port);  // to 127.0.0.1
    void listen();                // backlog 1
    bool accept();                // the connection replaces the listening socket's role
    void send(const std::vector<unsigned char>& bytes);
    // Reads exactly count bytes, or fewer if the connection ends first.
    std::vector<unsigned char> receive(std::size_t count);
    bool closed_by_other_side();  // true once a read sees the orderly end
    void close();
    void reset();  // closes with a reset instead of an orderly end

  private:
    CSocket& connection() { return accepted_ ? *accepted_ : socket_; }
    CSocket socket_;
    std::unique_ptr<CSocket> accepted_;
};
