#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/keystream.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/socket_file.h"
#include "platform/winsock.h"

using bytes = std::vector<std::uint8_t>;

// A folder of the test's own, removed with everything in it when the test ends.
class temp_dir {
  public:
    temp_dir() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("halvik-core-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

inline bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bytes pattern(std::size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    bytes content(size);
    for (auto& byte : content) byte = static_cast<std::uint8_t>(random());
    return content;
}

// The first n keystream bytes after seeding, from an instance of their own.
inline bytes fresh_keystream(std::size_t n) {
    keystream_state state;
    keystream_seed(state);
    bytes stream(n);
    for (auto& byte : stream) byte = keystream_byte(state);
    return stream;
}

// The size header as it must travel: byte i of size (little-endian) XOR k(7 - i).
inline bytes expected_header(std::uint64_t size) {
    const bytes k = fresh_keystream(8);
    bytes header(8);
    for (int i = 0; i < 8; ++i) header[i] = static_cast<std::uint8_t>(size >> (8 * i)) ^ k[7 - i];
    return header;
}

// Content as it travels: file byte j XOR k(8 + j).
inline bytes scrambled(const bytes& content) {
    const bytes k = fresh_keystream(8 + content.size());
    bytes out(content.size());
    for (std::size_t j = 0; j < content.size(); ++j) out[j] = content[j] ^ k[8 + j];
    return out;
}

class recording_bar : public progress_bar {
  public:
    void set_pos(int position) override { positions.push_back(position); }
    std::vector<int> positions;
};

// One loopback connection, made through the platform's own calls.
struct loopback_connection {
    CSocket listener;
    CSocket client;
    CSocket server;

    loopback_connection() {
        EXPECT_TRUE(listener.Create(0));
        EXPECT_EQ(winsock::listen(listener.handle(), 1), 0);
        winsock::socket_address address;
        EXPECT_EQ(winsock::getsockname(listener.handle(), address), 0);
        EXPECT_TRUE(client.Create(0));
        EXPECT_TRUE(client.Connect("127.0.0.1", winsock::port_of(address)));
        EXPECT_TRUE(listener.Accept(server));
        listener.Close();
    }
};

template <class Outcome>
struct loop_result {
    Outcome outcome{};
    std::vector<int> positions;
};

// One end of a transfer as a session runs it: a socket stream with its two archives over the
// connected socket, a freshly seeded keystream, the loop. The socket is closed however the loop
// ends, so that the other end sees the connection end.
inline loop_result<send_outcome> run_send(CSocket& socket, const std::filesystem::path& source,
                                          unsigned chunks_in_flight = 1) {
    struct closer {
        CSocket& socket;
        ~closer() { socket.Close(); }
    } close_at_end{socket};
    CFile file;
    if (!file.Open(source.string(), CFile::modeRead))
        throw CFileException(file.last_open_error(), "open");
    CSocketFile stream(&socket);
    CArchive load(&stream, CArchive::load);
    CArchive store(&stream, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    recording_bar bar;
    const send_outcome outcome =
        send_stream(file, load, store, keystream, bar, keystream_source::fast, chunks_in_flight);
    return {outcome, bar.positions};
}

inline loop_result<receive_outcome> run_receive(CSocket& socket,
                                                const std::filesystem::path& target) {
    struct closer {
        CSocket& socket;
        ~closer() { socket.Close(); }
    } close_at_end{socket};
    CFile file;
    if (!file.Open(target.string(), CFile::modeWrite | CFile::modeCreate))
        throw CFileException(file.last_open_error(), "open");
    CSocketFile stream(&socket);
    CArchive load(&stream, CArchive::load);
    CArchive store(&stream, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    recording_bar bar;
    const receive_outcome outcome = receive_stream(file, load, store, keystream, bar);
    return {outcome, bar.positions};
}

template <class F>
auto in_thread(F f) {
    return std::async(std::launch::async, std::move(f));
}

// The raw peer's side of the connection: exactly the bytes a test scripts.
inline void send_raw(CSocket& socket, const bytes& data) {
    if (data.empty()) return;
    ASSERT_EQ(socket.Send(data.data(), data.size()), static_cast<long>(data.size()));
}

// Up to n bytes: fewer only if the connection ends first.
inline bytes receive_raw(CSocket& socket, std::size_t n) {
    bytes data(n);
    std::size_t got = 0;
    while (got < n) {
        const long r = socket.Receive(data.data() + got, n - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    data.resize(got);
    return data;
}

inline bytes receive_until_closed(CSocket& socket) {
    bytes data;
    std::uint8_t block[4096];
    for (;;) {
        const long r = socket.Receive(block, sizeof block);
        if (r <= 0) break;
        data.insert(data.end(), block, block + r);
    }
    return data;
}

// The raw peer stops sending but still reads: the other end sees an orderly end of the stream.
inline void stop_sending(CSocket& socket) {
    ASSERT_EQ(::shutdown(socket.handle(), SHUT_WR), 0);
}

// Closes with a reset instead of an orderly end.
inline void reset(CSocket& socket) {
    const linger abort_at_close{1, 0};
    ASSERT_EQ(::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &abort_at_close,
                           sizeof abort_at_close),
              0);
    socket.Close();
}
