// The receiving loop against whatever a peer may send. Byte 0 of the input picks the form:
//   bit 0 clear: the rest goes on the wire as it is (raw header, raw chunks);
//   bit 0 set:   the rest is a plain size (8 bytes, little-endian) and plain content, which
//                the peer scrambles as a real sender would, so sizes are easy to reach;
//   bit 1 set:   the peer resets the connection after its last byte instead of closing it.
// The peer is a real CSocket on loopback fed by a thread; it sends everything and then ends
// the connection, so every early close is some input's length. With an orderly close the
// outcome, the file and the acknowledgements are all fixed by the input, and are checked.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/keystream.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/socket_file.h"
#include "platform/socket_init.h"
#include "platform/winsock.h"

namespace {

struct listener {
    CSocket socket;
    unsigned port = 0;
    std::string target;

    listener() {
        AfxSocketInit();
        winsock::socket_address address;
        if (!socket.Create(0) || winsock::listen(socket.handle(), 1) != 0 ||
            winsock::getsockname(socket.handle(), address) != 0)
            std::abort();
        port = winsock::port_of(address);
        target = "/dev/shm/halvik-fuzz-receive-" + std::to_string(::getpid());
    }
    ~listener() { std::remove(target.c_str()); }
};

listener& shared_listener() {
    static listener instance;
    return instance;
}

class checked_progress : public progress_bar {
  public:
    void set_pos(int position) override {
        if (position < 0 || position > 99 || position < last_) std::abort();
        last_ = position;
        ++calls;
    }
    std::uint64_t calls = 0;

  private:
    int last_ = 0;
};

// Resetting instead of closing in order also keeps the loopback ports out of TIME_WAIT,
// which a long run would otherwise exhaust.
void abort_connection(CSocket& peer) {
    const linger hard{1, 0};
    ::setsockopt(peer.handle(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    peer.Close();
}

void send_all_then_end(CSocket* peer, const std::vector<unsigned char>* wire, bool reset) {
    if (!wire->empty()) peer->Send(wire->data(), wire->size());
    if (reset)
        abort_connection(*peer);
    else
        ::shutdown(peer->handle(), SHUT_WR);
}

std::vector<unsigned char> read_file(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead)) std::abort();
    std::vector<unsigned char> bytes(file.GetLength());
    if (!bytes.empty() &&
        file.Read(bytes.data(), static_cast<unsigned>(bytes.size())) != bytes.size())
        std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Everything must fit the loopback buffers, so the peer never waits for a reader that
    // has stopped reading.
    if (size == 0 || size > 65536) return 0;
    listener& l = shared_listener();
    const bool plain = data[0] & 1;
    const bool reset = data[0] & 2;
    const std::vector<unsigned char> input(data + 1, data + size);

    // What a sender with the same start value would put on the wire, and what the receiver
    // must store for it.
    keystream_state sender;
    keystream_seed(sender);
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask = (mask << 8) | keystream_byte(sender);
    std::vector<unsigned char> wire = input;
    std::vector<unsigned char> content;
    std::uint64_t announced = 0;
    if (wire.size() >= 8) {
        std::uint64_t header = 0;
        for (int i = 7; i >= 0; --i) header = (header << 8) | wire[i];
        announced = plain ? header : header ^ mask;
        const std::uint64_t sent = plain ? header ^ mask : header;
        for (int i = 0; i < 8; ++i) wire[i] = static_cast<unsigned char>(sent >> (8 * i));
        for (std::size_t i = 8; i < wire.size(); ++i) {
            const unsigned char k = keystream_byte(sender);
            content.push_back(plain ? wire[i] : static_cast<unsigned char>(wire[i] ^ k));
            if (plain) wire[i] ^= k;
        }
    }

    CSocket peer;
    CSocket connection;
    if (!peer.Create(0) || !peer.Connect("127.0.0.1", l.port) || !l.socket.Accept(connection))
        std::abort();
    std::thread writer(send_all_then_end, &peer, &wire, reset);

    CFile file;
    if (!file.Open(l.target, CFile::modeCreate | CFile::modeWrite)) std::abort();
    keystream_state receiver;
    keystream_seed(receiver);
    checked_progress bar;
    bool raised = false;
    receive_outcome outcome = receive_outcome::done;
    {
        CSocketFile stream(&connection);
        CArchive load(&stream, CArchive::load);
        CArchive store(&stream, CArchive::store);
        try {
            outcome = receive_stream(file, load, store, receiver, bar);
            load.Close();
            store.Close();
        } catch (const CFileException&) {
            raised = true;  // a reset, or the peer gone while an ack was flushed
        }
        stream.Close();
    }
    file.Close();
    writer.join();

    if (reset) {
        connection.Close();
        return 0;
    }
    if (raised) std::abort();  // an orderly close never raises on the receiving side

    const std::uint64_t available = content.size();
    std::uint64_t stored = 0;
    std::uint64_t chunks = 0;
    if (wire.size() < 8) {
        if (outcome != receive_outcome::header_short) std::abort();
    } else if (available >= announced) {
        if (outcome != receive_outcome::done) std::abort();
        stored = announced;
        chunks = (announced + chunk_limit - 1) / chunk_limit;
    } else {
        if (outcome != receive_outcome::chunk_short) std::abort();
        chunks = available / chunk_limit;
        stored = chunks * chunk_limit;
    }
    if (bar.calls != chunks) std::abort();

    const std::vector<unsigned char> written = read_file(l.target);
    if (written.size() != stored) std::abort();
    for (std::uint64_t i = 0; i < stored; ++i)
        if (written[i] != content[i]) std::abort();

    // One ack of value 1 for the header and for every whole chunk, all sent before the
    // loop returned. The receiving end is still open, so they are all there to be read.
    const std::uint64_t expected = wire.size() < 8 ? 0 : 1 + chunks;
    for (std::uint64_t got = 0; got < expected; ++got) {
        unsigned char ack = 0;
        if (peer.Receive(&ack, 1) != 1 || ack != 1) std::abort();
    }
    abort_connection(peer);
    connection.Close();
    return 0;
}
