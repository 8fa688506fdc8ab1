/*
 * Answers questions about paths and descriptors through system calls that change nothing, handing
 * back errno values where the caller needs the reason and an empty optional where it does not.
 */
#include "platform/path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/file_support.h"

namespace {

int access_error(const std::string& path, int mode) {
    // AT_EACCESS judges by the effective ids; plain access would use the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

reached_status followed_status(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return {std::nullopt, errno};
    return {status_from(status), 0};
}

int write_access_error(const std::string& path) {
    return access_error(path, W_OK);
}

int entry_access_error(const std::string& folder) {
    return access_error(folder, W_OK | X_OK);
}

std::optional<std::string> resolved_path(const std::string& path) {
    // With a null buffer realpath allocates the result, which free must release.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> link_text(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    // readlink cuts a long text without an error, so a completely filled buffer counts as failure.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

int descriptor_write_error(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0) return errno;
    // The access mode is a field of values, not flags: O_RDONLY is 0 and cannot be tested as a
    // bit.
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}
