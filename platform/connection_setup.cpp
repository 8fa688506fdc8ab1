/*
 * Holds the process-wide limits behind a mutex and turns them into options on a socket handed in.
 * New limits leave sockets already set up alone. A separate check compares a socket's two ends.
 */
#include "platform/connection_setup.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

namespace {

std::mutex limits_mutex;
dead_connection_limits limits_in_force;

void set_int_option(SOCKET s, int level, int name, long long value) noexcept {
    const int option = static_cast<int>(value);
    ::setsockopt(s, level, name, &option, sizeof option);
}

}  // namespace

void set_dead_connection_limits(const dead_connection_limits& limits) {
    std::lock_guard lock(limits_mutex);
    limits_in_force = limits;
}

dead_connection_limits current_dead_connection_limits() {
    std::lock_guard lock(limits_mutex);
    return limits_in_force;
}

void apply_dead_connection_limits(SOCKET s) noexcept {
    // One copy under the lock, so a concurrent change cannot mix old and new limits.
    const dead_connection_limits limits = current_dead_connection_limits();
    set_int_option(s, SOL_SOCKET, SO_KEEPALIVE, 1);
    set_int_option(s, IPPROTO_TCP, TCP_KEEPIDLE, limits.keepalive_idle.count());
    set_int_option(s, IPPROTO_TCP, TCP_KEEPINTVL, limits.keepalive_interval.count());
    set_int_option(s, IPPROTO_TCP, TCP_KEEPCNT, limits.keepalive_probes);
    // Milliseconds, unlike the seconds above: the defaults pass 60000 here, 15 for idle.
    set_int_option(s, IPPROTO_TCP, TCP_USER_TIMEOUT, limits.unacknowledged.count());
}

bool connected_to_itself(SOCKET s) noexcept {
    sockaddr_storage local{}, peer{};
    socklen_t local_length = sizeof local, peer_length = sizeof peer;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) return false;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) return false;
    // Port and address both count: ports 5000 and 5001 on one host give false.
    return local_length == peer_length && std::memcmp(&local, &peer, local_length) == 0;
}
