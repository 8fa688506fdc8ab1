/*
 * Runs the real halvik-cli as a child process and checks its answers when no transfer takes place:
 * refused command lines, --help and --version. A table of bad lines feeds one parameterised test
 * that looks for a part of the message, and a separate test compares one refusal whole. Refusals
 * belong on standard error with status 2, while help and version belong on standard output with
 * status 0. The tests wait for the program to end before they look at its texts.
 */
#include <gtest/gtest.h>

#include "tests/cli/cli_support.h"
#include "version/version.h"

namespace {

struct usage_case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // The words after the program's name; an empty list is the bare program, as in no_command.
    std::vector<std::string> arguments;
    const char* error;  // part of what standard error must say
};

class cli_bad_usage : public ::testing::TestWithParam<usage_case> {};

// A row needs only the words that tell its refusal from others. The pointer to --help is checked
// here for all rows, so a new row need not repeat it.
TEST_P(cli_bad_usage, exits_2_with_the_reason_and_opens_no_socket) {
    cli_folder folder;
    // The program's path comes first, then each word of the row as an element of its own, so
    // "hello world" stays one argument and the "" of empty_file stays an argument instead of
    // vanishing.
    std::vector<std::string> argv{cli_binary()};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    child_process cli(argv, folder.environment());
    // Status 2 sets a refused line apart from the 3 of a failed file write and the 4 of a broken
    // connection, which the transfer tests expect.
    EXPECT_EQ(cli.wait(), 2);
    EXPECT_NE(cli.err().find(GetParam().error), std::string::npos) << cli.err();
    EXPECT_NE(cli.err().find("halvik-cli --help"), std::string::npos) << cli.err();
    // Nothing was set up: no own number was shown.
    EXPECT_EQ(cli.out(), "");
}

// Limits are tried at the first value outside them: 65536 for a port, 1025 for --in-flight, 3601
// for --wait. Negative numbers are written with an equals sign, as in --port=-1, which keeps the
// value in the same word as its option instead of making it a word that starts with a dash.
INSTANTIATE_TEST_SUITE_P(
    command_lines, cli_bad_usage,
    ::testing::Values(
        usage_case{"no_command", {}, "липсва команда"},
        usage_case{"unknown_command", {"fetch", "f"}, "непозната команда fetch"},
        usage_case{"no_file", {"receive"}, "липсва файл"},
        usage_case{"empty_file", {"send", ""}, "трябва да избереш файл"},
        usage_case{"extra_argument", {"send", "a", "b"}, "излишен аргумент b"},
        usage_case{"unknown_option", {"send", "f", "--bogus"}, "непозната опция --bogus"},
        usage_case{"option_without_value", {"send", "f", "--to"}, "опцията --to иска стойност"},
        usage_case{"to_when_receiving", {"receive", "f", "--to", "h:1"}, "--to е за send"},
        usage_case{"from_when_sending", {"send", "f", "--from", "h:1"}, "--from е за receive"},
        usage_case{"port_too_big", {"send", "f", "--port", "65536"}, "--port иска число"},
        usage_case{"port_not_a_number", {"send", "f", "--port", "12x"}, "--port иска число"},
        usage_case{"port_negative", {"send", "f", "--port=-1"}, "--port иска число"},
        usage_case{"flag_with_value", {"send", "f", "--verbose=yes"}, "не приема стойност"},
        usage_case{"new_start_value_with_file", {"new-start-value", "f"}, "излишен аргумент f"},
        usage_case{"new_start_value_with_port",
                   {"new-start-value", "--port", "1"},
                   "new-start-value приема само --write"},
        usage_case{"write_when_sending", {"send", "f", "--write"}, "--write е за new-start-value"},
        usage_case{"force_without_write",
                   {"new-start-value", "--force"},
                   "--force е за new-start-value --write"},
        usage_case{"force_when_receiving",
                   {"receive", "f", "--force"},
                   "--force е за new-start-value --write"},
        usage_case{
            "force_with_value", {"new-start-value", "--write", "--force=1"}, "не приема стойност"},
        usage_case{"in_flight_zero", {"send", "f", "--in-flight", "0"}, "--in-flight иска число"},
        usage_case{"in_flight_too_big",
                   {"send", "f", "--in-flight=1025"},
                   "--in-flight иска число от 1 до 1024"},
        usage_case{
            "in_flight_not_a_number", {"send", "f", "--in-flight", "8x"}, "--in-flight иска число"},
        usage_case{"in_flight_when_receiving",
                   {"receive", "f", "--in-flight", "8"},
                   "--in-flight е за send"},
        usage_case{"wait_too_long", {"send", "f", "--wait", "3601"}, "--wait иска число секунди"},
        usage_case{"wait_negative", {"send", "f", "--wait=-1"}, "--wait иска число секунди"},
        usage_case{"wait_when_receiving", {"receive", "f", "--wait", "5"}, "--wait е за send"},
        usage_case{"new_start_value_with_wait",
                   {"new-start-value", "--wait", "5"},
                   "new-start-value приема само --write"},
        usage_case{"new_start_value_with_in_flight",
                   {"new-start-value", "--in-flight", "8"},
                   "new-start-value приема само --write"},
        usage_case{"new_start_value_with_flush_at_end",
                   {"new-start-value", "--flush-at-end"},
                   "new-start-value приема само --write"},
        usage_case{"flush_at_end_when_sending",
                   {"send", "f", "--flush-at-end"},
                   "--flush-at-end е за receive"},
        usage_case{
            "flush_at_end_with_value", {"receive", "f", "--flush-at-end=1"}, "не приема стойност"},
        // Numbers that nothing can match or reach, which would be waited for, for ever.
        usage_case{"from_without_a_colon",
                   {"receive", "f", "--from", "hello world"},
                   "--from иска номер ХОСТ:ПОРТ с порт от 1 до 65535, не „hello world“"},
        usage_case{"to_without_a_port", {"send", "f", "--to", "10.77.0.1"}, "--to иска номер"},
        usage_case{"port_beyond_65535", {"send", "f", "--to=10.77.0.1:153337"}, "--to иска номер"},
        usage_case{"port_zero", {"receive", "f", "--from", "10.77.0.1:0"}, "--from иска номер"},
        usage_case{"port_not_digits", {"receive", "f", "--from", "pc7:80x"}, "--from иска номер"},
        usage_case{"no_host", {"send", "f", "--to", ":80"}, "--to иска номер"},
        usage_case{"space_in_the_host", {"send", "f", "--to", "pc 7:80"}, "--to иска номер"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason and the hint, each a line of its own, and nothing else.
TEST(cli_bad_usage_lines, are_the_reason_then_the_hint) {
    cli_folder folder;
    // The file is left out, the same fault as the no_file row but with send.
    child_process cli({cli_binary(), "send"}, folder.environment());
    EXPECT_EQ(cli.wait(), 2);
    // Compared whole, since the substring checks of the table would let an extra line or a changed
    // order through.
    EXPECT_EQ(cli.err(), "halvik-cli: липсва файл\nвиж: halvik-cli --help\n");
}

// Help that was asked for is an answer, not an error: it goes to standard output with status 0 and
// leaves standard error empty.
TEST(cli_help, tells_usage_options_and_every_exit_status) {
    child_process cli({cli_binary(), "--help"});
    EXPECT_EQ(cli.wait(), 0);
    // The status entries carry their line break, indent and trailing space so that only a list
    // entry matches: a bare 0 would also be found in "chmod 600" or in 130.
    for (const char* part : {"halvik-cli receive ФАЙЛ",
                             "halvik-cli send ФАЙЛ",
                             "--from",
                             "--to",
                             "--port",
                             "--in-flight",
                             "--wait",
                             "--flush-at-end",
                             "--verbose",
                             "--version",
                             "твоят номер:",
                             "start_value",
                             "halvik-cli new-start-value [--write] [--force]",
                             "--force",
                             "chmod 600",
                             "\n  0 ",
                             "\n  2 ",
                             "\n  3 ",
                             "\n  4 ",
                             "\n  130 "})
        EXPECT_NE(cli.out().find(part), std::string::npos) << part;
    EXPECT_EQ(cli.err(), "");
}

// The same line without --help is refused with status 2 for its missing file. Help does not win
// over everything: the option table's tests expect an unknown option before --help to be refused.
TEST(cli_help, wins_over_a_bad_rest_of_the_line) {
    child_process cli({cli_binary(), "send", "--help"});
    EXPECT_EQ(cli.wait(), 0);
    EXPECT_NE(cli.out().find("употреба"), std::string::npos);
}

TEST(cli_version, is_the_program_version) {
    child_process cli({cli_binary(), "--version"});
    EXPECT_EQ(cli.wait(), 0);
    // The literals are joined at compile time, so HALVIK_VERSION must be a string literal. The
    // whole output is compared: one line and nothing after it.
    EXPECT_EQ(cli.out(), "halvik-cli " HALVIK_VERSION "\n");
}

}  // namespace
