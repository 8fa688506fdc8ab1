#include "cli/options.h"

#include <charconv>
#include <string_view>

#include "cli/peer_number_check.h"
#include "core/text.h"
#include "texts/cli_texts.h"
#include "texts/texts.h"

namespace {

parsed_options fail(std::string_view why) {
    return {std::nullopt, std::string(why)};
}

std::optional<unsigned> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace

parsed_options parse_options(const std::vector<std::string>& arguments) {
    cli_options options;
    std::optional<cli_command> command;
    std::optional<std::string> from, to;
    std::optional<std::string> port_text;
    std::optional<std::string> in_flight_text;
    std::optional<std::string> wait_text;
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
        const bool takes_value = name == "--from" || name == "--to" || name == "--port" ||
                                 name == "--in-flight" || name == "--wait";
        if (takes_value && !value) {
            if (i + 1 == arguments.size()) return fail(cli_texts::option_needs_value(name));
            value = arguments[++i];
        }
        if (!takes_value && value) return fail(cli_texts::option_takes_no_value(name));

        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--verbose" || name == "-v") {
            options.verbose = true;
        } else if (name == "--write") {
            options.write = true;
        } else if (name == "--force") {
            options.force = true;
        } else if (name == "--from") {
            from = value;
        } else if (name == "--to") {
            to = value;
        } else if (name == "--port") {
            port_text = value;
        } else if (name == "--in-flight") {
            in_flight_text = value;
        } else if (name == "--wait") {
            wait_text = value;
        } else if (name == "--flush-at-end") {
            options.flush_at_end = true;
        } else {
            return fail(cli_texts::unknown_option(argument));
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

    if (operands.empty()) return fail(cli_texts::no_command);
    if (operands[0] == "new-start-value") {
        if (operands.size() > 1) return fail(cli_texts::extra_argument(operands[1]));
        if (from || to || port_text || wait_text || options.verbose)
            return fail(cli_texts::new_start_value_takes_only_write);
        if (options.force && !options.write) return fail(cli_texts::force_is_for_write);
        options.command = cli_command::new_start_value;
        return {options, {}};
    }
    if (options.write) return fail(cli_texts::write_is_for_new_start_value);
    if (options.force) return fail(cli_texts::force_is_for_write);
    if (operands[0] == "receive") {
        command = cli_command::receive;
    } else if (operands[0] == "send") {
        command = cli_command::send;
    } else {
        return fail(cli_texts::unknown_command(operands[0]));
    }
    if (operands.size() < 2) return fail(cli_texts::no_file);
    if (operands.size() > 2) return fail(cli_texts::extra_argument(operands[2]));
    if (operands[1].empty()) return fail(to_utf8(messages::no_file_chosen));

    if (*command == cli_command::receive && to) return fail(cli_texts::to_is_for_send);
    if (*command == cli_command::send && from) return fail(cli_texts::from_is_for_receive);
    if (port_text && !(options.port = parse_port(*port_text)))
        return fail(cli_texts::bad_port(*port_text));
    // Each mode changes one side's loop only.
    if (*command == cli_command::receive && in_flight_text)
        return fail(cli_texts::in_flight_is_for_send);
    if (*command == cli_command::send && options.flush_at_end)
        return fail(cli_texts::flush_at_end_is_for_receive);
    // Only a sender connects, so only a sender can be early.
    if (*command == cli_command::receive && wait_text) return fail(cli_texts::wait_is_for_send);
    if (wait_text) {
        options.connect_wait = parse_connect_wait(*wait_text);
        if (!options.connect_wait) return fail(cli_texts::bad_wait(connect_wait_limit, *wait_text));
    }
    if (in_flight_text) {
        const auto chunks = parse_chunks_in_flight(*in_flight_text);
        if (!chunks) return fail(cli_texts::bad_in_flight(chunks_in_flight_limit, *in_flight_text));
        options.chunks_in_flight = *chunks;
    }

    // A number that nothing can match or reach is told now, not after a wait for ever.
    const std::optional<std::string>& number = *command == cli_command::receive ? from : to;
    if (number) {
        options.peer_number = well_formed_peer_number(*number);
        if (!options.peer_number)
            return fail(cli_texts::bad_peer_number_option(
                *command == cli_command::receive ? "--from" : "--to", *number));
    }

    options.command = *command;
    options.file = operands[1];
    return {options, {}};
}

transfer_options with_command_line(transfer_options from_settings, const cli_options& options) {
    if (options.chunks_in_flight) from_settings.chunks_in_flight = *options.chunks_in_flight;
    if (options.flush_at_end) from_settings.flush_each_chunk = false;
    if (options.connect_wait) from_settings.connect_wait_seconds = *options.connect_wait;
    return from_settings;
}
