#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"

// The commands of one row, a bit for each.
class command_set {
  public:
    constexpr command_set(std::initializer_list<cli_command> commands) {
        for (const cli_command command : commands) bits_ |= bit(command);
    }
    constexpr bool has(cli_command command) const { return (bits_ & bit(command)) != 0; }

  private:
    static constexpr unsigned bit(cli_command command) {
        return 1u << static_cast<unsigned>(command);
    }
    unsigned bits_ = 0;
};

enum class option_kind {
    command,  // a command of its own, over the rest of the line: --help, --version
    flag,     // takes no value
    value,    // --name value or --name=value
};

// One option of the command line: what parse_options knows of it.
struct cli_option {
    std::string_view name;        // "--port"
    std::string_view short_name;  // "-v"; empty when it has none
    option_kind kind;
    command_set commands;  // the commands that take it
    // Puts the flag or the value into options; the reason when the value cannot be used.
    std::optional<std::string> (*store)(cli_options& options, std::string_view name,
                                        std::string_view value);
    // What receive or send says when given it though it is not theirs, or without only_with.
    std::string_view refusal = {};
    // Another option it goes only with (--force: --write); empty when it stands alone.
    std::string_view only_with = {};
};

// The commands that are a first operand.
struct cli_command_word {
    std::string_view word;  // "receive"
    cli_command command;
    bool takes_file;  // then the second operand is the file
    // What it says of every option it does not take; empty: each option's own refusal.
    std::string_view refusal = {};
};

// In the order the usage lists them, which is also the order their faults are told in.
std::span<const cli_option> cli_option_table();
std::span<const cli_command_word> cli_command_table();
