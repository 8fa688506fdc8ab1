/*
 * Follows the target path to what it reaches and reports the first obstacle, mostly as an errno
 * value. A path that reaches nothing is traced link by link to where a file would be made, and
 * that folder is tested. An existing regular file must be writable, replaceable in its folder and
 * no mount point before the same folder test runs; other kinds, folders and sockets apart, need
 * only the write test.
 */
#include "sessions/receive_target_check.h"

#include <cerrno>
#include <optional>

#include "platform/file_system.h"
#include "platform/path_checks.h"

namespace {

// As many links in a row as the kernel follows.
constexpr int longest_link_chain = 40;

target_check failed(int error) {
    return {target_check::outcome::system_error, error};
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where an open that creates would make the file: at path, or where the links from it lead.
std::optional<std::string> creation_path(std::string path) {
    // The bound is inclusive: after 40 links a 41st look still runs, and only if that finds one
    // more link is the chain too long.
    for (int followed = 0; followed <= longest_link_chain; ++followed) {
        const std::optional<std::string> text = link_text(path);
        if (!text) return path;
        // Relative text counts from the link's own folder: at /a/b the text c/d leads to /a/c/d.
        path = (!text->empty() && text->front() == '/') ? *text : folder_of(path) + "/" + *text;
    }
    return std::nullopt;
}

target_check new_file_in(const std::string& folder) {
    const reached_status reached = followed_status(folder);
    if (!reached.status) return failed(reached.error);
    if (reached.status->type != file_status::kind::folder) return failed(ENOTDIR);
    if (const int error = entry_access_error(folder)) return failed(error);
    return {};
}

}  // namespace

target_check check_receive_target(const std::string& target_path) {
    const reached_status reached = followed_status(target_path);
    if (!reached.status) {
        if (reached.error != ENOENT) return failed(reached.error);
        const std::optional<std::string> made_at = creation_path(target_path);
        if (!made_at) return failed(ELOOP);
        return new_file_in(folder_of(*made_at));
    }
    const file_status& status = *reached.status;
    if (status.type == file_status::kind::folder) return failed(EISDIR);
    // No open of a socket's name reaches the socket.
    if (status.type == file_status::kind::socket) return failed(ENXIO);
    if (const int error = write_access_error(target_path)) return failed(error);
    if (status.type != file_status::kind::regular) return {};

    // The folder tested below is the one holding the real file, not the one holding a link to it.
    const std::optional<std::string> file = resolved_path(target_path);
    // Gone since the stat.
    if (!file) return failed(ENOENT);
    const std::string folder = folder_of(*file);
    if (!may_replace_in(folder, status)) return {target_check::outcome::replaced_only_by_owner, 0};
    if (is_mount_point(*file)) return failed(EBUSY);
    return new_file_in(folder);
}
