#include "sessions/connect_with_wait.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/pumped_wait.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "sessions/transfer_view.h"

namespace {

constexpr std::chrono::milliseconds retry_interval{250};

// The port the socket is bound to, or nullopt.
std::optional<unsigned> bound_port(const CSocket& socket) {
    winsock::socket_address address;
    if (winsock::getsockname(socket.handle(), address) != 0) return std::nullopt;
    return winsock::port_of(address);
}

}  // namespace

int connect_with_wait(transfer_view& view, CSocket& socket, const std::string& host, unsigned port,
                      unsigned wait_seconds) {
    // Taken before the first attempt: a refused connect gives a port the system chose back.
    const std::optional<unsigned> own_port = wait_seconds > 0 ? bound_port(socket) : std::nullopt;
    if (socket.Connect(host, port)) return 0;
    int error = WSAGetLastError();
    if (!own_port || error != WSAECONNREFUSED) return error;

    using clock = std::chrono::steady_clock;
    const clock::time_point give_up = clock::now() + std::chrono::seconds(wait_seconds);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - clock::now());
        if (left.count() <= 0) break;
        view.connect_retrying(
            static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(left).count()));
        const timed_wait_end paused = wait_pumping_for(-1, 0, std::min(left, retry_interval));
        if (paused == timed_wait_end::cancelled) {
            error = WSAEINTR;
            break;
        }
        if (paused == timed_wait_end::failed) break;
        // A socket whose connect failed is made anew, on the port the receiver was told. Should
        // another program have taken it meanwhile, the run ends as refused: the number is gone.
        if (!socket.Create(*own_port)) break;
        if (socket.Connect(host, port)) {
            error = 0;
            break;
        }
        error = WSAGetLastError();
        if (error != WSAECONNREFUSED) break;
    }
    view.connect_retrying(std::nullopt);
    return error;
}
