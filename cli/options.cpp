#include "cli/options.h"

#include <algorithm>
#include <string_view>

#include "cli/option_table.h"
#include "core/text.h"
#include "texts/cli_texts.h"
#include "texts/texts.h"

namespace {

parsed_options fail(std::string_view why) {
    return {std::nullopt, std::string(why)};
}

const cli_option* option_named(std::string_view name) {
    const auto table = cli_option_table();
    const auto found = std::find_if(table.begin(), table.end(), [name](const cli_option& option) {
        return name == option.name || (!option.short_name.empty() && name == option.short_name);
    });
    return found == table.end() ? nullptr : &*found;
}

const cli_command_word* command_named(std::string_view word) {
    const auto table = cli_command_table();
    const auto found =
        std::find_if(table.begin(), table.end(),
                     [word](const cli_command_word& row) { return word == row.word; });
    return found == table.end() ? nullptr : &*found;
}

// What the words of a command line say before they are looked at together.
struct split_line {
    std::vector<std::string> operands;
    // The value each option was given last, by its row in the table ("" for a flag); empty
    // for an option not given.
    std::vector<std::optional<std::string>> given;
    std::string error;  // why a word is unusable; empty when none is
};

split_line split(const std::vector<std::string>& arguments) {
    const auto table = cli_option_table();
    split_line line;
    line.given.resize(table.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            line.operands.insert(line.operands.end(), arguments.begin() + static_cast<long>(i) + 1,
                                 arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
            continue;
        }
        // --name=value and --name value are both accepted for the options that take one.
        std::string name = argument;
        std::optional<std::string> value;
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const cli_option* const option = option_named(name);
        const bool takes_value = option && option->kind == option_kind::value;
        if (takes_value && !value) {
            if (i + 1 == arguments.size()) {
                line.error = cli_texts::option_needs_value(name);
                return line;
            }
            value = arguments[++i];
        }
        if (!takes_value && value) {
            line.error = cli_texts::option_takes_no_value(name);
            return line;
        }
        if (!option) {
            line.error = cli_texts::unknown_option(argument);
            return line;
        }
        line.given[static_cast<std::size_t>(option - table.data())] = value.value_or("");
    }
    return line;
}

}  // namespace

// The faults are told in this order: a word that is no option or lacks its value, as the line
// has them; then --help or --version wins over the rest; then the command and its operands;
// then an option the command does not take, then a value that cannot be used, each in the
// table's order.
parsed_options parse_options(const std::vector<std::string>& arguments) {
    const split_line line = split(arguments);
    if (!line.error.empty()) return fail(line.error);
    const auto table = cli_option_table();
    const auto given = [&line, table](std::string_view name) {
        return line.given[static_cast<std::size_t>(option_named(name) - table.data())].has_value();
    };

    cli_options options;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (line.given[i] && table[i].kind == option_kind::command) {
            table[i].store(options, table[i].name, "");
            return {options, {}};
        }

    const std::vector<std::string>& operands = line.operands;
    if (operands.empty()) return fail(cli_texts::no_command);
    const cli_command_word* const command = command_named(operands[0]);
    if (!command) return fail(cli_texts::unknown_command(operands[0]));
    const std::size_t operand_count = command->takes_file ? 2 : 1;
    if (operands.size() < operand_count) return fail(cli_texts::no_file);
    if (operands.size() > operand_count)
        return fail(cli_texts::extra_argument(operands[operand_count]));
    if (command->takes_file && operands[1].empty()) return fail(to_utf8(messages::no_file_chosen));

    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!line.given[i]) continue;
        const cli_option& option = table[i];
        if (!option.commands.has(command->command))
            return fail(command->refusal.empty() ? option.refusal : command->refusal);
        if (!option.only_with.empty() && !given(option.only_with)) return fail(option.refusal);
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        if (line.given[i])
            if (auto why = table[i].store(options, table[i].name, *line.given[i]))
                return fail(*why);

    options.command = command->command;
    if (command->takes_file) options.file = operands[1];
    return {options, {}};
}

transfer_options with_command_line(transfer_options from_settings, const cli_options& options) {
    if (options.chunks_in_flight) from_settings.chunks_in_flight = *options.chunks_in_flight;
    if (options.flush_at_end) from_settings.flush_each_chunk = false;
    if (options.connect_wait) from_settings.connect_wait_seconds = *options.connect_wait;
    return from_settings;
}
