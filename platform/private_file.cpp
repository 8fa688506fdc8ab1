/*
 * Replaces a file by way of a temporary one beside it, and tests the permission bits of an
 * existing one. A write settles the real path first, then makes folders, fills and syncs the
 * temporary file, and renames it last.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

int make_folders(const std::string& path) {
    // The search starts at 1 to skip a leading slash: "/a/b/" makes "/a", then "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// One write may take only part of content, so the rest is offered again until none is left.
int write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

bool readable_by_others(const std::string& path) {
    struct stat status {};
    // Links are followed, and a file that cannot be examined counts as not readable.
    if (::stat(path.c_str(), &status) != 0) return false;
    return (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

int write_private_file(const std::string& given_path, std::string_view content) {
    // A settings file kept elsewhere behind a link stays there, and the link stays a link.
    std::string path = given_path;
    struct stat link {};
    if (::lstat(given_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* target = ::realpath(given_path.c_str(), nullptr);
        if (!target) return errno;
        path = target;
        std::free(target);
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = make_folders(path.substr(0, slash + 1))) return error;

    // A name of this process's own, made afresh: nothing else writes to it meanwhile.
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    // Exactly read and write for the owner, whatever the umask.
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    if (!error) error = write_all(fd, content);
    // Synced before the rename, so that a crash cannot leave the final name on content that never
    // reached the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    // Closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}
