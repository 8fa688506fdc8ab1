#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/child_process.h"

// What the command-line tests share: the program under test, a folder of files, and the
// loopback-only network namespace they run in.

using bytes = std::vector<unsigned char>;

std::string cli_binary();

// A fresh folder, removed with its content at the end of the test. It also holds empty
// settings folders, so that no test reads the settings of the machine it runs on.
class temp_folder {
  public:
    temp_folder();
    ~temp_folder();
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing into this folder.
    std::vector<std::string> environment() const;
    std::filesystem::path config_home() const { return path_ / "config"; }

  private:
    std::filesystem::path path_;
};

bytes pattern_bytes(std::size_t size, std::uint32_t seed);
void write_bytes(const std::filesystem::path& path, const bytes& content);
bytes read_bytes(const std::filesystem::path& path);

// Brings up the loopback interface of a fresh network namespace (a no-op where it is up).
void loopback_up();

// The host text this machine's own numbers show (in the tests' namespace, loopback's name).
std::string own_host();
// A port that nothing listens on now; in the tests' namespace nothing else takes it.
unsigned free_port();

// "твоят номер: host:port" -> "host:port"
std::string number_of(const std::string& own_number_line);

// The 8 bytes a sender puts first for a file of size bytes, under the start value in force.
std::array<unsigned char, 8> size_header(std::uint64_t size);
