#include "platform/round_trip.h"

// The kernel's own header: the C library's tcp_info lacks the smallest round trip.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

#include "platform/socket.h"

std::optional<std::chrono::microseconds> smallest_round_trip(const CSocket& connected) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(connected.handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    const auto holds = [&](std::size_t offset, std::size_t size) {
        return length >= offset + size;
    };
    // An older kernel gives a shorter record: then its smoothed round trip has to do.
    if (holds(offsetof(tcp_info, tcpi_min_rtt), sizeof info.tcpi_min_rtt) &&
        info.tcpi_min_rtt != 0 && info.tcpi_min_rtt != ~__u32{0})
        return std::chrono::microseconds(info.tcpi_min_rtt);
    if (holds(offsetof(tcp_info, tcpi_rtt), sizeof info.tcpi_rtt) && info.tcpi_rtt != 0)
        return std::chrono::microseconds(info.tcpi_rtt);
    return std::nullopt;
}
