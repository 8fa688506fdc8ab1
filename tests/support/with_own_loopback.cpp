// Starts a test program in a network namespace of its own whose loopback is up, the only
// interface there; -m adds a mount namespace of its own, whose mounts stay inside it.
//   with_own_loopback [-m] program [argument...]
// The program takes this process's place, so it keeps its parent (ctest, or a shell).
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tests/support/loopback_up.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "with_own_loopback: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int usage() {
    std::fputs("usage: with_own_loopback [-m] program [argument...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int namespaces = CLONE_NEWNET;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::string_view(argv[first]) != "-m") return usage();
        namespaces |= CLONE_NEWNS;
    }
    if (first == argc) return usage();

    if (::unshare(namespaces) != 0) return fail("unshare");
    // A new mount namespace still shares mount events with the one it came from; as with
    // unshare(1), the test's mounts must reach nothing outside.
    if ((namespaces & CLONE_NEWNS) != 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail("making the mounts private");
    if (!bring_loopback_up()) return fail("bringing loopback up");

    ::execvp(argv[first], argv + first);
    fail(argv[first]);
    return 127;
}
