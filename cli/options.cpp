#include "cli/options.h"

#include <charconv>
#include <string_view>

#include "core/text.h"
#include "texts/texts.h"

namespace {

parsed_options fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

bool parse_port(std::string_view text, unsigned& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535)
        return false;
    port = value;
    return true;
}

bool parse_in_flight(std::string_view text, unsigned& chunks) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1 ||
        value > chunks_in_flight_limit)
        return false;
    chunks = value;
    return true;
}

}  // namespace

parsed_options parse_options(const std::vector<std::string>& arguments) {
    cli_options options;
    std::optional<cli_command> command;
    std::optional<std::string> from, to;
    std::optional<std::string> port_text;
    std::optional<std::string> in_flight_text;
    std::vector<std::string> operands;
    bool help = false, version = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<long>(i) + 1,
                            arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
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
        const bool takes_value =
            name == "--from" || name == "--to" || name == "--port" || name == "--in-flight";
        if (takes_value && !value) {
            if (i + 1 == arguments.size()) return fail("опцията " + name + " иска стойност");
            value = arguments[++i];
        }
        if (!takes_value && value) return fail("опцията " + name + " не приема стойност");

        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--verbose" || name == "-v") {
            options.verbose = true;
        } else if (name == "--write") {
            options.write = true;
        } else if (name == "--from") {
            from = value;
        } else if (name == "--to") {
            to = value;
        } else if (name == "--port") {
            port_text = value;
        } else if (name == "--in-flight") {
            in_flight_text = value;
        } else if (name == "--flush-at-end") {
            options.flush_at_end = true;
        } else {
            return fail("непозната опция " + argument);
        }
    }

    if (help) {
        options.command = cli_command::help;
        return {options, {}};
    }
    if (version) {
        options.command = cli_command::version;
        return {options, {}};
    }

    if (operands.empty()) return fail("липсва команда: receive, send или new-start-value");
    if (operands[0] == "new-start-value") {
        if (operands.size() > 1) return fail("излишен аргумент " + operands[1]);
        if (from || to || port_text || options.verbose)
            return fail("new-start-value приема само --write");
        options.command = cli_command::new_start_value;
        return {options, {}};
    }
    if (options.write) return fail("--write е за new-start-value");
    if (operands[0] == "receive") {
        command = cli_command::receive;
    } else if (operands[0] == "send") {
        command = cli_command::send;
    } else {
        return fail("непозната команда " + operands[0]);
    }
    if (operands.size() < 2) return fail("липсва файл");
    if (operands.size() > 2) return fail("излишен аргумент " + operands[2]);
    if (operands[1].empty()) return fail(to_utf8(messages::no_file_chosen));

    if (*command == cli_command::receive && to)
        return fail("--to е за send; при receive номерът на изпращача се дава с --from");
    if (*command == cli_command::send && from)
        return fail("--from е за receive; при send номерът на получателя се дава с --to");
    if (port_text && !parse_port(*port_text, options.port))
        return fail("--port иска число от 0 до 65535, не " + *port_text);
    // Each mode changes one side's loop only.
    if (*command == cli_command::receive && in_flight_text) return fail("--in-flight е за send");
    if (*command == cli_command::send && options.flush_at_end)
        return fail("--flush-at-end е за receive");
    if (in_flight_text) {
        unsigned chunks = 0;
        if (!parse_in_flight(*in_flight_text, chunks))
            return fail("--in-flight иска число от 1 до " + std::to_string(chunks_in_flight_limit) +
                        ", не " + *in_flight_text);
        options.chunks_in_flight = chunks;
    }

    options.command = *command;
    options.file = operands[1];
    options.peer_number = *command == cli_command::receive ? from : to;
    return {options, {}};
}

transfer_options with_command_line(transfer_options from_settings, const cli_options& options) {
    if (options.chunks_in_flight) from_settings.chunks_in_flight = *options.chunks_in_flight;
    if (options.flush_at_end) from_settings.flush_each_chunk = false;
    return from_settings;
}
