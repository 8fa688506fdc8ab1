#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Files, sizes and machine facts the benchmarks share.

// "4096", "64K", "16M", "1G": binary multiples.
std::uint64_t parse_size(const std::string& text);
std::vector<std::uint64_t> parse_sizes(const std::string& comma_separated);
std::string size_text(std::uint64_t bytes);

// A source of size bytes: pseudo-random content, or a hole that reads as zeros (sparse).
void make_source(const std::filesystem::path& path, std::uint64_t size, bool sparse);
bool same_content(const std::filesystem::path& a, const std::filesystem::path& b);

// A new folder under parent, removed with everything in it.
class scratch_folder {
  public:
    explicit scratch_folder(const std::filesystem::path& parent);
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

bool on_tmpfs(const std::filesystem::path& path);
std::string cpu_model();

// Nanoseconds of the steady clock, which all processes of the machine share.
std::int64_t clock_ns();

double median(std::vector<double> values);
