/*
 * Ties each option and command word to what the parser needs to know of it, in two constant
 * tables. parse_options finds a row by name, checks it against the command, then calls its store
 * function, which sets one field of cli_options or returns the reason it cannot. Row order counts:
 * faults are told in it, and of --help and --version given together the earlier row wins.
 */
#include "cli/option_table.h"

#include <charconv>

#include "cli/peer_number_check.h"
#include "sessions/transfer_options.h"
#include "texts/cli_texts.h"

namespace {

using namespace cli_texts;
using reason = std::optional<std::string>;

// The command is a template argument because a row holds a plain function pointer, which can carry
// no captured state.
template <cli_command command>
reason choose(cli_options& options, std::string_view, std::string_view) {
    options.command = command;
    return std::nullopt;
}

// The value goes unused: split has already refused a flag written as --name=value.
template <bool cli_options::*flag>
reason set(cli_options& options, std::string_view, std::string_view) {
    options.*flag = true;
    return std::nullopt;
}

// A number that nothing can match or reach is told now, not after a wait for ever.
reason read_peer_number(cli_options& options, std::string_view name, std::string_view value) {
    // Assigned before it is tested; on a refusal parse_options returns the reason alone and drops
    // the half-filled options.
    options.peer_number = well_formed_peer_number(value);
    if (!options.peer_number) return bad_peer_number_option(name, value);
    return std::nullopt;
}

reason read_port(cli_options& options, std::string_view, std::string_view value) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
    // from_chars stops at the first non-digit, so end must reach the end of the text: "80x" reads
    // 80 and is refused for the x. 70000 fits an unsigned and needs the bound of its own. 0
    // passes.
    if (error != std::errc() || end != value.data() + value.size() || value.empty() || port > 65535)
        return bad_port(value);
    options.port = port;
    return std::nullopt;
}

reason read_in_flight(cli_options& options, std::string_view, std::string_view value) {
    options.chunks_in_flight = parse_chunks_in_flight(value);
    if (!options.chunks_in_flight) return bad_in_flight(chunks_in_flight_limit, value);
    return std::nullopt;
}

reason read_wait(cli_options& options, std::string_view, std::string_view value) {
    options.connect_wait = parse_connect_wait(value);
    if (!options.connect_wait) return bad_wait(connect_wait_limit, value);
    return std::nullopt;
}

constexpr auto choose_help = choose<cli_command::help>;
constexpr auto choose_version = choose<cli_command::version>;
constexpr auto set_flush_at_end = set<&cli_options::flush_at_end>;
constexpr auto set_verbose = set<&cli_options::verbose>;
constexpr auto set_write = set<&cli_options::write>;
constexpr auto set_force = set<&cli_options::force>;

constexpr cli_command receive = cli_command::receive;
constexpr cli_command send = cli_command::send;
constexpr cli_command new_start_value = cli_command::new_start_value;
// The rows of --help and --version never reach the check of commands, since parse_options returns
// as soon as it sees one of them.
constexpr command_set every_command{receive, send, new_start_value, cli_command::help,
                                    cli_command::version};
constexpr option_kind command = option_kind::command;
constexpr option_kind flag = option_kind::flag;
constexpr option_kind value = option_kind::value;

// Name, short name, kind, the commands that take it, how it is stored, what receive or send
// says when it is not theirs, the option it goes only with. Each speed mode changes one side's
// loop only, and only a sender connects, so only a sender can be early.
constexpr cli_option option_rows[] = {
    {"--from", "", value, {receive}, read_peer_number, from_is_for_receive},
    {"--to", "", value, {send}, read_peer_number, to_is_for_send},
    {"--port", "", value, {receive, send}, read_port},
    {"--in-flight", "", value, {send}, read_in_flight, in_flight_is_for_send},
    {"--wait", "", value, {send}, read_wait, wait_is_for_send},
    {"--flush-at-end", "", flag, {receive}, set_flush_at_end, flush_at_end_is_for_receive},
    {"--verbose", "-v", flag, {receive, send}, set_verbose},
    {"--write", "", flag, {new_start_value}, set_write, write_is_for_new_start_value},
    {"--force", "", flag, {new_start_value}, set_force, force_is_for_write, "--write"},
    {"--help", "-h", command, every_command, choose_help},
    {"--version", "", command, every_command, choose_version},
};

// --port and --verbose have no refusal of their own: receive and send both take them, and
// new-start-value brings one text for every option it does not take. A new word without a refusal
// here would need one in those rows.
constexpr cli_command_word command_rows[] = {
    {"receive", receive, true},
    {"send", send, true},
    {"new-start-value", new_start_value, false, new_start_value_takes_only_write},
};

}  // namespace

// The rows live for the whole program, and options.cpp takes a row's index from its address, so
// this must go on handing out the same array.
std::span<const cli_option> cli_option_table() {
    return option_rows;
}

std::span<const cli_command_word> cli_command_table() {
    return command_rows;
}
