#include "platform/winsock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/off_thread.h"

namespace winsock {
namespace {

using name_call = int (*)(int, sockaddr*, socklen_t*);

// On entry address.length is the room the caller offers, on success the size filled in. The kernel
// writes to a full-sized local buffer first, so an address that does not fit is refused whole
// instead of being cut: a 16-byte IPv4 address with length 8 gives WSAEFAULT and leaves the
// caller's bytes as they were.
int name_of(name_call call, SOCKET s, socket_address& address) {
    if (address.length < 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (call(s, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return set_last_error_from_errno();
    }
    if (length > static_cast<socklen_t>(address.length)) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    // Clears what a longer earlier address may have left beyond the new one.
    std::memset(address.bytes, 0, sizeof address.bytes);
    std::memcpy(address.bytes, &storage, length);
    address.length = static_cast<int>(length);
    return 0;
}

// getnameinfo answers in EAI_ codes; these are the Windows Sockets codes of the same causes.
int wsa_code_from_eai(int eai) {
    switch (eai) {
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_BADFLAGS:
            return WSAEINVAL;
        case EAI_FAIL:
            return WSANO_RECOVERY;
        case EAI_FAMILY:
            return WSAEAFNOSUPPORT;
        case EAI_MEMORY:
            return WSAENOBUFS;
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
        case EAI_OVERFLOW:
            return WSAEFAULT;
        case EAI_SYSTEM:
            return wsa_code_from_errno(errno);
        default:
            return WSANO_RECOVERY;
    }
}

// The interface of the default route with the lowest metric, or "" when there is none.
std::string default_route_interface() {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // column titles
    std::string best;
    unsigned long best_metric = std::numeric_limits<unsigned long>::max();
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned long flags = 0, references = 0, use = 0, metric = 0;
        // The flags column is hexadecimal and the counters after it are decimal, so the base is
        // switched twice. Flags of 0003 mean RTF_UP and RTF_GATEWAY.
        fields >> name >> destination >> gateway >> std::hex >> flags >> std::dec >> references >>
            use >> metric;
        if (!fields) continue;
        if (destination != "00000000" || !(flags & RTF_UP)) continue;
        // The strict comparison keeps the earlier route on a tie; of metrics 600 and 100, the
        // route with 100 is taken.
        if (metric < best_metric) {
            best = name;
            best_metric = metric;
        }
    }
    return best;
}

// 0.0.0.0 names no machine; the other side needs the address it can reach us on.
void name_the_any_address(sockaddr_in& ipv4) {
    if (ipv4.sin_addr.s_addr == htonl(INADDR_ANY)) {
        // The helper answers in host order while sin_addr is held in network order, hence the
        // swap.
        ipv4.sin_addr.s_addr = htonl(winsock::outward_ipv4_address());
    }
}

}  // namespace

int listen(SOCKET s, int backlog) {
    // Listening on a fixed port that a closed connection's TIME_WAIT still holds needs
    // SO_REUSEADDR; a listening socket shares its port with no other socket even so.
    const int reuse = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::listen(s, backlog) != 0) return set_last_error_from_errno();
    return 0;
}

int getsockname(SOCKET s, socket_address& address) {
    return name_of(::getsockname, s, address);
}

int getpeername(SOCKET s, socket_address& address) {
    return name_of(::getpeername, s, address);
}

int getnameinfo(const socket_address& address, std::string& host) {
    if (address.length < 0 || address.length > static_cast<int>(sizeof address.bytes)) {
        WSASetLastError(WSAEFAULT);
        return WSAEFAULT;
    }
    // The copy gives the alignment that the sockaddr casts need, and zeros after a short address.
    sockaddr_storage storage{};
    std::memcpy(&storage, address.bytes, static_cast<std::size_t>(address.length));
    if (storage.ss_family == AF_INET &&
        static_cast<std::size_t>(address.length) >= sizeof(sockaddr_in)) {
        name_the_any_address(reinterpret_cast<sockaddr_in&>(storage));
    }
    // A name server that does not answer holds this for seconds: it runs on a thread of its
    // own while the caller pumps, and a cancel gives up on it.
    struct lookup {
        char name[1025] = {};
        int code = 0;
    };
    // The result is shared and the address captured by value, so that a lookup still running after
    // a cancel does not touch this function's dead locals.
    auto result = std::make_shared<lookup>();
    const socklen_t length = static_cast<socklen_t>(address.length);
    const bool finished = run_off_thread([result, storage, length] {
        const int eai = ::getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length,
                                      result->name, sizeof result->name, nullptr, 0, 0);
        // errno belongs to the thread that saw it, so EAI_SYSTEM is turned into a code here.
        if (eai != 0) result->code = wsa_code_from_eai(eai);
    });
    // After a cancel the result is not read, since the lookup thread may still be writing to it.
    const int code = finished ? result->code : WSAEINTR;
    if (code != 0) {
        WSASetLastError(code);
        return code;
    }
    host = result->name;
    return 0;
}

// Handles only IPv4 and works entirely on the calling thread. Failures return the WSA code itself,
// not SOCKET_ERROR, and host is assigned only on success.
int numeric_host(const socket_address& address, std::string& host) {
    sockaddr_in ipv4{};
    if (address.length < static_cast<int>(sizeof ipv4) ||
        address.length > static_cast<int>(sizeof address.bytes)) {
        WSASetLastError(WSAEFAULT);
        return WSAEFAULT;
    }
    std::memcpy(&ipv4, address.bytes, sizeof ipv4);
    if (ipv4.sin_family != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return WSAEAFNOSUPPORT;
    }
    name_the_any_address(ipv4);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text) == nullptr) {
        set_last_error_from_errno();
        return WSAGetLastError();
    }
    host = text;
    return 0;
}

int name_of_dotted(const std::string& dotted, std::string& host) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dotted.c_str(), &ipv4.sin_addr) != 1) {
        WSASetLastError(WSAEINVAL);
        return WSAEINVAL;
    }
    socket_address address;
    std::memcpy(address.bytes, &ipv4, sizeof ipv4);
    address.length = sizeof ipv4;
    return getnameinfo(address, host);
}

// Checks neither family nor length, so the caller must pass a filled IPv4 address. A fresh
// socket_address is all zeros and gives port 0.
unsigned port_of(const socket_address& address) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, address.bytes, sizeof ipv4);
    return ntohs(ipv4.sin_port);
}

// One pass over the interfaces notes two candidates, and the default route's wins wherever it
// stands in the list. With eth0 listed before wlan0, both up, and the default route on wlan0,
// first_up holds eth0's address but wlan0's is returned.
std::uint32_t outward_ipv4_address() {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return INADDR_LOOPBACK;
    const std::string route_interface = default_route_interface();
    // Zero means not found yet, so the first match of each kind is kept and further addresses of
    // the same interface are passed over.
    std::uint32_t by_route = 0, first_up = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs gives one entry per address, of various families, and ifa_addr may be null
        // for an interface without one.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        std::uint32_t address =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (by_route == 0 && !route_interface.empty() && route_interface == entry->ifa_name) {
            by_route = address;
        }
        if (first_up == 0 && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK)) {
            first_up = address;
        }
    }
    ::freeifaddrs(interfaces);
    if (by_route != 0) return by_route;
    if (first_up != 0) return first_up;
    return INADDR_LOOPBACK;
}

}  // namespace winsock
