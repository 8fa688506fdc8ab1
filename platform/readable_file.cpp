#include "platform/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

source_check check_source_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {source_check::outcome::system_error, errno};
    source_check check;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        check = {source_check::outcome::system_error, errno};
    else if (S_ISDIR(status.st_mode))
        check = {source_check::outcome::system_error, EISDIR};
    else if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode))
        check = {source_check::outcome::not_a_file, 0};
    ::close(fd);
    return check;
}

std::optional<std::string> read_whole_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        content.emplace();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                content.reset();
                break;
            }
            if (got == 0) break;
            content->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return content;
}

std::string system_error_text(int error) {
    return std::system_category().message(error);
}
