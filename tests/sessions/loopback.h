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
#include "tests/support/loopback_pair.h"
#include "tests/support/loopback_up.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wire_bytes.h"

// What the session tests share: loopback numbers, sides on threads of their own, scripted
// peers.

// The host text the name service gives for 127.0.0.1, as a receiver sees its sender.
const std::u16string& loopback_host();
std::u16string loopback_number(unsigned port);         // loopback_host():port
std::u16string dotted_loopback_number(unsigned port);  // 127.0.0.1:port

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
    // For bytes that may meet a connection the other side has already dropped.
    bool try_send(const std::vector<unsigned char>& bytes);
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
