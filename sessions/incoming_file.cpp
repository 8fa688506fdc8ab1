#include "sessions/incoming_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "core/text.h"
#include "platform/file_system.h"

namespace {

constexpr int creation_attempts = 8;
// Keeps the new file's name within the 255 bytes a file name may have.
constexpr std::size_t longest_name_part = 200;
constexpr std::size_t suffix_length = 12;
constexpr std::string_view name_mark = ".halvik-";
constexpr std::string_view name_end = ".part";

bool failed_with(const CFile& file, std::errc error) {
    return file.last_open_error() == static_cast<int>(error);
}

std::string random_suffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t value = generator();
    std::string suffix(suffix_length, '0');
    for (char& digit : suffix) {
        digit = lower_hex_digit(static_cast<unsigned>(value));
        value >>= 4;
    }
    return suffix;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool same_file(const file_status& a, const file_status& b) {
    return a.device == b.device && a.inode == b.inode;
}

// New files that stopped runs left in the folder; those of running ones are locked.
void remove_abandoned_files(const std::string& folder) {
    for (const std::string& name : folder_entries(folder)) {
        if (is_incoming_file_name(name)) remove_if_unlocked(folder + "/" + name);
    }
}

}  // namespace

std::string incoming_file_path(const std::string& target_path, const std::string& suffix) {
    const auto slash = target_path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = target_path.substr(0, name_start);
    const std::string name = cut_utf8(target_path.substr(name_start), longest_name_part);
    return folder + "." + name + std::string(name_mark) + suffix + std::string(name_end);
}

bool is_incoming_file_name(const std::string& name) {
    const std::size_t tail = name_mark.size() + suffix_length + name_end.size();
    if (name.size() < 1 + tail || name[0] != '.') return false;
    const std::string_view rest = std::string_view(name).substr(name.size() - tail);
    if (rest.substr(0, name_mark.size()) != name_mark) return false;
    if (rest.substr(rest.size() - name_end.size()) != name_end) return false;
    for (const char digit : rest.substr(name_mark.size(), suffix_length)) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return false;
    }
    return true;
}

incoming_file::~incoming_file() {
    close();
    if (path_.empty()) return;
    try {
        CFile::Remove(path_);
    } catch (const CFileException&) {
    }
}

// Opens the target as a plain open for writing would, so that the kernel follows links with
// its own protections, and finds the file that open reached. A link that names nothing yet
// gets that file created by the open, which is then taken back: the target is that name.
bool incoming_file::reach_target(const std::string& target_path, CFile& existing) {
    if (existing.Open(target_path, CFile::modeWrite)) {
        target_exists_ = true;
    } else {
        if (!failed_with(existing, std::errc::no_such_file_or_directory)) return false;
        const auto named = path_status(target_path);
        if (!named) {
            target_ = target_path;
            return true;
        }
        if (named->type != file_status::kind::link) return false;
        if (!existing.Open(target_path,
                           CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate))
            return false;
    }
    try {
        const file_status reached = existing.Status();
        if (reached.type != file_status::kind::regular) return true;
        target_ = existing.ReachedPath();
        const auto found = path_status(target_);
        if (!found || !same_file(*found, reached)) return false;
        // A file with content there is one that someone made meanwhile: it is kept as any
        // existing target.
        if (!target_exists_ && reached.size > 0) target_exists_ = true;
        if (!target_exists_) {
            existing.Close();
            CFile::Remove(target_);
        }
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// Private until it has the old file's access: an open made in between keeps what it was
// granted, and could read the data later. A file new to the folder gets what any new file gets.
unsigned incoming_file::creation_mode() const {
    return target_exists_ ? 0600 : 0666;
}

bool incoming_file::make_named_file() {
    for (int attempt = 0; attempt < creation_attempts; ++attempt) {
        const std::string candidate = incoming_file_path(target_, random_suffix());
        if (!file_.Open(candidate, CFile::modeCreateNew | CFile::modeWrite, creation_mode())) {
            if (failed_with(file_, std::errc::file_exists)) continue;
            return false;
        }
        // Another reception's clean-up may have taken it between its creation and the lock.
        const auto named = path_status(candidate);
        if (file_.TryLock() && named && same_file(*named, file_.Status())) {
            path_ = candidate;
            kind_ = kind::named;
            return true;
        }
        file_.Close();
    }
    return false;
}

bool incoming_file::make_new_file() {
    if (unnamed_files_allowed() && file_.OpenUnnamed(folder_, creation_mode())) {
        // Locked too, so that the moment it has a hidden name is safe from clean-ups.
        file_.TryLock();
        kind_ = kind::unnamed;
        return true;
    }
    return make_named_file();
}

bool incoming_file::open(const std::string& target_path) {
    try {
        return prepare(target_path);
    } catch (const CFileException&) {
        return false;
    }
}

bool incoming_file::open_in_place(int descriptor) {
    if (!file_.OpenDescriptor(descriptor)) return false;
    kind_ = kind::in_place;
    return true;
}

bool incoming_file::prepare(const std::string& target_path) {
    CFile existing;
    if (!reach_target(target_path, existing)) return false;
    if (existing.is_open() && existing.Status().type != file_status::kind::regular) {
        existing.Close();
        if (!file_.Open(target_path, CFile::modeWrite)) return false;
        kind_ = kind::in_place;
        return true;
    }
    folder_ = folder_of(target_);
    remove_abandoned_files(folder_);
    if (target_exists_) {
        const auto found = path_status(target_);
        if (!found || !may_replace_in(folder_, *found) || is_mount_point(target_)) return false;
    }
    if (!make_new_file()) return false;
    if (target_exists_) file_.CopyAccessFrom(existing);
    return folder_sync_.open(folder_);
}

std::optional<std::uint64_t> incoming_file::room() const {
    if (kind_ != kind::unnamed && kind_ != kind::named) return std::nullopt;
    return file_.Room();
}

void incoming_file::name_unnamed_file() {
    if (!target_exists_) {
        try {
            file_.LinkAs(target_);
            return;
        } catch (const CFileException& error) {
            // Someone made the file meanwhile: it is replaced like any existing one.
            if (error.cause() != EEXIST) throw;
        }
    }
    for (int attempt = 0;; ++attempt) {
        const std::string candidate = incoming_file_path(target_, random_suffix());
        try {
            file_.LinkAs(candidate);
            path_ = candidate;
            break;
        } catch (const CFileException& error) {
            if (error.cause() != EEXIST || attempt + 1 == creation_attempts) throw;
        }
    }
    CFile::Rename(path_, target_);
    path_.clear();
}

void incoming_file::keep() {
    file_.Sync();
    if (kind_ == kind::unnamed) {
        name_unnamed_file();
    } else if (kind_ == kind::named) {
        CFile::Rename(path_, target_);
        path_.clear();
    }
    const bool renamed = kind_ != kind::in_place;
    kind_ = kind::kept;
    const int error_number = renamed ? folder_sync_.sync(file_.handle()) : 0;
    // The data was synced before the rename, so closing can lose nothing more.
    close();
    // Any other failure of the folder's sync says nothing about the disk (a file system that
    // syncs no folders, say).
    if (error_number == EIO) throw CFileException(error_number, "sync folder: I/O error");
}

bool incoming_file::close() noexcept {
    try {
        file_.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

void incoming_file::discard() {
    close();
    kind_ = kind::none;
    if (path_.empty()) return;
    const std::string doomed = path_;
    path_.clear();
    CFile::Remove(doomed);
}
