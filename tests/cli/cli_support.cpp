#include "tests/cli/cli_support.h"

#include <algorithm>
#include <stdexcept>

#include "core/peer_number.h"
#include "core/text.h"
#include "platform/socket.h"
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
    const bytes wire = expected_header(size);
    std::array<unsigned char, 8> header{};
    std::copy(wire.begin(), wire.end(), header.begin());
    return header;
}
