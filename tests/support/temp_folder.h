#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using bytes = std::vector<std::uint8_t>;

// A folder of its own under the system's temporary folder, removed with everything in it.
class temp_folder {
  public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::u16string file(const std::string& name) const;  // full path, UTF-16
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

// Bytes that look random, the same for the same seed.
bytes pattern_bytes(std::size_t size, unsigned seed = 1);

void write_bytes(const std::filesystem::path& path, const bytes& content);
bytes read_bytes(const std::filesystem::path& path);
std::filesystem::path native(const std::u16string& path);
