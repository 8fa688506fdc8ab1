#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/child_process.h"
#include "tests/support/loopback_up.h"
#include "tests/support/temp_folder.h"

// What the command-line tests share: the program under test, a folder of files, and the
// loopback-only network namespace they run in.

std::string cli_binary();

// A temporary folder that also holds empty settings folders, so that no test reads the
// settings of the machine it runs on.
class cli_folder : public temp_folder {
  public:
    cli_folder();
    // XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing into this folder.
    std::vector<std::string> environment() const;
    std::filesystem::path config_home() const { return path() / "config"; }
};

// The host text this machine's own numbers show (in the tests' namespace, loopback's name).
std::string own_host();
// A port that nothing listens on now; in the tests' namespace nothing else takes it.
unsigned free_port();

// "твоят номер: host:port" -> "host:port"
std::string number_of(const std::string& own_number_line);

// The 8 bytes a sender puts first for a file of size bytes, under the start value in force.
std::array<unsigned char, 8> size_header(std::uint64_t size);
