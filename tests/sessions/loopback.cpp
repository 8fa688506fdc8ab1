/*
 * Gives the session tests loopback addresses, a thread that tells when its work first waits, and a
 * socket driven by hand. A side_thread installs its signal as the pump hook before it runs the
 * work, and ready() blocks on the future which that signal fills. A raw_peer does its traffic
 * through connection(), which means the accepted socket once accept() has been called and its own
 * socket before that.
 */
#include "tests/sessions/loopback.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "core/peer_number.h"
#include "core/text.h"
#include "platform/pump.h"
#include "platform/winsock.h"

const std::u16string& loopback_host() {
    // Found once, from a real connected pair, and kept for the rest of the process; later calls
    // make no new lookup.
    static const std::u16string host = [] {
        loopback_pair pair;
        socket_end remote;
        EXPECT_TRUE(peer_address(pair.server, remote));
        return remote.host;
    }();
    return host;
}

std::u16string loopback_number(unsigned port) {
    return loopback_host() + u":" + from_utf8(std::to_string(port));
}

std::u16string dotted_loopback_number(unsigned port) {
    return u"127.0.0.1:" + from_utf8(std::to_string(port));
}

// thread_ is the last member, so the promise, future and flag exist before the new thread can
// touch them.
side_thread::side_thread(std::function<void()> work)
    : waiting_future_(waiting_.get_future()), thread_([this, work = std::move(work)] {
          // A promise takes its value only once and a second set_value throws, yet the hook may
          // run at many waits; call_once lets the first through.
          const auto signal = [this] {
              std::call_once(signalled_, [this] { waiting_.set_value(); });
          };
          set_pump_hook(signal);
          work();
          set_pump_hook({});
          // Releases ready() when the work ended without ever waiting on a socket.
          signal();
      }) {}

side_thread::~side_thread() {
    join();
}

void side_thread::ready() {
    waiting_future_.wait();
}

void side_thread::join() {
    if (thread_.joinable()) thread_.join();
}

raw_peer::raw_peer() {
    EXPECT_TRUE(socket_.Create(0));
}

bool raw_peer::connect(unsigned port) {
    return socket_.Connect("127.0.0.1", port);
}

void raw_peer::listen() {
    EXPECT_EQ(winsock::listen(socket_.handle(), 1), 0);
}

bool raw_peer::accept() {
    accepted_ = std::make_unique<CSocket>();
    return socket_.Accept(*accepted_);
}

void raw_peer::send(const std::vector<unsigned char>& bytes) {
    EXPECT_EQ(connection().Send(bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
}

bool raw_peer::try_send(const std::vector<unsigned char>& bytes) {
    return connection().Send(bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

std::vector<unsigned char> raw_peer::receive(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        // A read may bring only part of the bytes, so the loop asks for the rest; both an orderly
        // end (0) and an error (negative) stop it.
        const long n = connection().Receive(bytes.data() + done, count - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool raw_peer::closed_by_other_side() {
    unsigned char byte;
    return connection().Receive(&byte, 1) == 0;
}

void raw_peer::close() {
    connection().Close();
}

void raw_peer::reset() {
    // Linger switched on with a time of zero makes the close drop the connection with a reset.
    const linger abort_on_close{1, 0};
    EXPECT_EQ(setsockopt(connection().handle(), SOL_SOCKET, SO_LINGER, &abort_on_close,
                         sizeof abort_on_close),
              0);
    connection().Close();
}
