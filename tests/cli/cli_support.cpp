#include "tests/cli/cli_support.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "platform/socket.h"

std::string cli_binary() {
    return HALVIK_CLI_PATH;
}

temp_folder::temp_folder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("halvik-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_ / "config");
    std::filesystem::create_directories(path_ / "system-config");
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> temp_folder::environment() const {
    return {"XDG_CONFIG_HOME=" + (path_ / "config").string(),
            "XDG_CONFIG_DIRS=" + (path_ / "system-config").string()};
}

bytes pattern_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    bytes content(size);
    for (auto& b : content) b = static_cast<unsigned char>(generator());
    return content;
}

void write_bytes(const std::filesystem::path& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && !(request.ifr_flags & IFF_UP)) {
        request.ifr_flags |= IFF_UP;
        ::ioctl(fd, SIOCSIFFLAGS, &request);
    }
    ::close(fd);
}

std::string own_host() {
    CSocket socket;
    socket_end end;
    if (!socket.Create(0) || !local_number(socket, end)) throw std::runtime_error("own number");
    return to_utf8(end.host);
}

unsigned free_port() {
    CSocket socket;
    socket_end end;
    if (!socket.Create(0) || !local_number(socket, end)) throw std::runtime_error("own number");
    return end.port;
}

std::string number_of(const std::string& own_number_line) {
    const std::string prefix = "твоят номер: ";
    if (own_number_line.rfind(prefix, 0) != 0) return {};
    return own_number_line.substr(prefix.size());
}

std::array<unsigned char, 8> size_header(std::uint64_t size) {
    keystream_state keystream;
    keystream_seed(keystream);
    unsigned char mask[8];
    for (auto& k : mask) k = keystream_byte(keystream);
    std::array<unsigned char, 8> header{};
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<unsigned char>((size >> (8 * i)) ^ mask[7 - i]);
    return header;
}
