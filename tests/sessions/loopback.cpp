#include "tests/sessions/loopback.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "platform/pump.h"
#include "platform/winsock.h"

unsigned local_port(const CSocket& socket) {
    winsock::socket_address address;
    EXPECT_EQ(winsock::getsockname(socket.handle(), address), 0);
    return winsock::port_of(address);
}

const std::u16string& loopback_host() {
    static const std::u16string host = [] {
        CSocket listener, client, server;
        EXPECT_TRUE(listener.Create(0));
        EXPECT_EQ(winsock::listen(listener.handle(), 1), 0);
        EXPECT_TRUE(client.Create(0));
        EXPECT_TRUE(client.Connect("127.0.0.1", local_port(listener)));
        EXPECT_TRUE(listener.Accept(server));
        socket_end remote;
        EXPECT_TRUE(peer_address(server, remote));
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

bool network_isolated() {
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return false;
    const bool only_loopback = names[0].if_name != nullptr &&
                               std::strcmp(names[0].if_name, "lo") == 0 &&
                               names[1].if_name == nullptr;
    if_freenameindex(names);
    return only_loopback;
}

void bring_loopback_up_if_isolated() {
    if (!network_isolated()) return;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    ASSERT_EQ(ioctl(fd, SIOCGIFFLAGS, &request), 0);
    request.ifr_flags |= IFF_UP;
    ASSERT_EQ(ioctl(fd, SIOCSIFFLAGS, &request), 0);
    ::close(fd);
}

std::size_t open_descriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        // Event-loop wake-ups the toolkit makes for itself, as it sees fit, are none of ours.
        if (target.rfind("anon_inode:", 0) != 0) ++count;
    }
    return count;
}

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvik-sessions-XXXXXX");
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::u16string temp_folder::file(const std::string& name) const {
    return from_utf8((path_ / name).string());
}

std::vector<std::string> temp_folder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> pattern_bytes(std::size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path native(const std::u16string& path) {
    return to_utf8(path);
}

side_thread::side_thread(std::function<void()> work)
    : waiting_future_(waiting_.get_future()), thread_([this, work = std::move(work)] {
          const auto signal = [this] {
              std::call_once(signalled_, [this] { waiting_.set_value(); });
          };
          set_pump_hook(signal);
          work();
          set_pump_hook({});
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

std::vector<unsigned char> size_header(std::uint64_t size) {
    keystream_state keystream;
    keystream_seed(keystream);
    std::vector<unsigned char> mask(8);
    for (auto& byte : mask) byte = keystream_byte(keystream);
    std::vector<unsigned char> header(8);
    for (int i = 0; i < 8; ++i) {
        header[i] = static_cast<unsigned char>((size >> (8 * i)) & 0xFF) ^ mask[7 - i];
    }
    return header;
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

std::vector<unsigned char> raw_peer::receive(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t done = 0;
    while (done < count) {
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
    const linger abort_on_close{1, 0};
    EXPECT_EQ(setsockopt(connection().handle(), SOL_SOCKET, SO_LINGER, &abort_on_close,
                         sizeof abort_on_close),
              0);
    connection().Close();
}
