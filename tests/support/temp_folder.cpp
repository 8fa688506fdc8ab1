/*
 * Gives tests a private folder, repeatable content and whole-file reads and writes. The folder
 * lives as long as its temp_folder object, so paths taken from it must not be used afterwards.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/text.h"

temp_folder::temp_folder() {
    std::string name = std::filesystem::temp_directory_path() / "halvik-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so path_ can be set only after the call.
    EXPECT_NE(::mkdtemp(name.data()), nullptr);
    path_ = name;
}

temp_folder::~temp_folder() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::u16string temp_folder::file(const std::string& name) const {
    return from_utf8((path_ / name).string());
}

std::vector<std::string> temp_folder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

bytes pattern_bytes(std::size_t size, unsigned seed) {
    bytes content(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : content) {
        state = state * 1664525u + 1013904223u;
        // Arithmetic wraps at 32 bits. The top byte is taken because the low bits of such a
        // generator repeat after short periods.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return content;
}

void write_bytes(const std::filesystem::path& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good());
}

bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path native(const std::u16string& path) {
    return to_utf8(path);
}
