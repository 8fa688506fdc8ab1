#include "sessions/incoming_file.h"

#include <random>
#include <system_error>

namespace {

constexpr int creation_attempts = 8;
// Keeps the new file's name within the 255 bytes a file name may have.
constexpr std::size_t longest_name_part = 200;

bool failed_with(const CFile& file, std::errc error) {
    return file.last_open_error() == static_cast<int>(error);
}

// An existing target must take a write, as the plain open for writing would; opening it
// without truncation checks that and leaves it untouched.
bool target_writable(const std::string& target_path) {
    CFile probe;
    if (probe.Open(target_path, CFile::modeWrite)) {
        probe.Close();
        return true;
    }
    return failed_with(probe, std::errc::no_such_file_or_directory);
}

std::string random_suffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string suffix(12, '0');
    for (char& digit : suffix) {
        digit = digits[value & 15];
        value >>= 4;
    }
    return suffix;
}

// Cuts a UTF-8 text to at most limit bytes without splitting a character.
std::string cut_utf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string incoming_file_path(const std::string& target_path, const std::string& suffix) {
    const auto slash = target_path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = target_path.substr(0, name_start);
    const std::string name = cut_utf8(target_path.substr(name_start), longest_name_part);
    return folder + "." + name + ".halvik-" + suffix + ".part";
}

incoming_file::~incoming_file() {
    if (path_.empty()) return;
    close();
    try {
        CFile::Remove(path_);
    } catch (const CFileException&) {
    }
}

bool incoming_file::open(const std::string& target_path) {
    if (!target_writable(target_path)) return false;
    for (int attempt = 0; attempt < creation_attempts; ++attempt) {
        const std::string candidate = incoming_file_path(target_path, random_suffix());
        if (file_.Open(candidate, CFile::modeCreateNew | CFile::modeWrite)) {
            target_ = target_path;
            path_ = candidate;
            return true;
        }
        if (!failed_with(file_, std::errc::file_exists)) return false;
    }
    return false;
}

bool incoming_file::close() noexcept {
    try {
        file_.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

void incoming_file::keep() {
    CFile::Rename(path_, target_);
    path_.clear();
}

void incoming_file::discard() {
    const std::string doomed = path_;
    path_.clear();
    CFile::Remove(doomed);
}
