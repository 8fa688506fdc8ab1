/*
 * Asks the kernel which interfaces exist and switches lo on through interface flags.
 */
#include "tests/support/loopback_up.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

bool loopback_is_the_only_interface() {
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return false;
    // The array ends with an entry whose name is null, so entry 1 may be read only once entry 0 is
    // known to be real.
    const bool only_loopback = names[0].if_name != nullptr &&
                               std::strcmp(names[0].if_name, "lo") == 0 &&
                               names[1].if_name == nullptr;
    if_freenameindex(names);
    return only_loopback;
}

bool bring_loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    // The other flags are written back as read; a loopback already up needs no privileged call.
    if (up && !(request.ifr_flags & IFF_UP)) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}
