#include "core/peer_number.h"

#include "core/text.h"
#include "platform/socket.h"
#include "platform/winsock.h"

namespace {

using name_call = int (*)(const CSocket&, winsock::socket_address&);
using host_text_call = int (*)(const winsock::socket_address&, std::string&);

int own_name(const CSocket& socket, winsock::socket_address& address) {
    return winsock::getsockname(socket.handle(), address);
}

int peer_name(const CSocket& socket, winsock::socket_address& address) {
    return socket.PeerName(address);
}

bool look_up(name_call call, host_text_call host_text, const CSocket& socket, socket_end& end) {
    winsock::socket_address address;  // cleared, length 128
    if (call(socket, address) == SOCKET_ERROR) return false;
    std::string host;
    const int result = host_text(address, host);
    if (result != 0) {
        // The name service answers with the code itself; keep it as the last error, so that
        // the callers' message tables see the reason whatever else ran in between.
        WSASetLastError(result);
        return false;
    }
    end.host = from_utf8(host);
    end.port = winsock::port_of(address);
    return true;
}

}  // namespace

bool local_number(const CSocket& socket, socket_end& end) {
    return look_up(own_name, winsock::numeric_host, socket, end);
}

bool local_name(const CSocket& socket, socket_end& end) {
    return look_up(own_name, winsock::getnameinfo, socket, end);
}

bool name_form(const socket_end& dotted, socket_end& named) {
    std::string host;
    if (const int result = winsock::name_of_dotted(to_utf8(dotted.host), host)) {
        WSASetLastError(result);
        return false;
    }
    named.host = from_utf8(host);
    named.port = dotted.port;
    return true;
}

bool peer_address(const CSocket& socket, socket_end& end) {
    return look_up(peer_name, winsock::getnameinfo, socket, end);
}

bool peer_dotted_address(const CSocket& socket, socket_end& end) {
    return look_up(peer_name, winsock::numeric_host, socket, end);
}

std::u16string format_peer_number(const socket_end& end) {
    std::u16string text = end.host;
    text += u':';
    for (char digit : std::to_string(end.port)) text += static_cast<char16_t>(digit);
    return text;
}

typed_peer_number split_peer_number(std::u16string_view text) {
    const std::size_t last_colon = text.rfind(u':');
    // Signed, so that -1 can stand for no colon; both -1 and 0 leave the host empty.
    const std::ptrdiff_t c =
        last_colon == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(last_colon);

    typed_peer_number typed;
    if (c > 0) typed.host = text.substr(0, static_cast<std::size_t>(c));

    // Unsigned arithmetic wraps where a 32-bit int would overflow, with the same bits.
    std::uint32_t port = 0;
    // ab:80 starts at index 3 and gives 80, while 123 without a colon starts at 1 and gives 23.
    for (std::size_t i = c >= 1 ? static_cast<std::size_t>(c) + 1 : 1; i < text.size(); ++i) {
        // Other characters count too: A is (65 - 48) % 10 = 7, and a space is -16 % 10 = -6, which
        // the wrapping sum subtracts.
        const int added = (static_cast<int>(text[i]) - 48) % 10;  // truncated toward zero
        port = port * 10u + static_cast<std::uint32_t>(added);
    }
    typed.port = static_cast<std::int32_t>(port);
    return typed;
}

namespace {

// Unicode's White_Space characters.
bool is_white_space(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::u16string_view without_surrounding_space(std::u16string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
    return text;
}

typed_peer_number split_typed_number(std::u16string_view text) {
    return split_peer_number(without_surrounding_space(text));
}

bool in_dotted_form(std::u16string_view host) {
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        if (parts > 0) {
            if (at >= host.size() || host[at] != u'.') return false;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        while (at < host.size() && at - start < 3 && host[at] >= u'0' && host[at] <= u'9')
            value = value * 10 + static_cast<unsigned>(host[at++] - u'0');
        const std::size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && host[start] == u'0')) return false;
        ++parts;
    }
    return at == host.size();
}

// Both ports are widened first: typed digits 4294967295 become -1, which a plain signed and
// unsigned comparison would take as equal to port 4294967295.
bool peer_matches(const socket_end& remote, const typed_peer_number& typed) {
    return remote.host == typed.host &&
           static_cast<std::int64_t>(remote.port) == static_cast<std::int64_t>(typed.port);
}

bool peer_matches_either(const socket_end& looked_up, const socket_end& dotted,
                         const typed_peer_number& typed) {
    return peer_matches(looked_up, typed) || peer_matches(dotted, typed);
}
