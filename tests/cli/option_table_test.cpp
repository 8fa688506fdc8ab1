#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "texts/cli_help_text.h"

namespace {

// A row added to the tables but not to the usage would be an option no user can learn of.
TEST(option_table, every_option_and_command_is_in_the_usage) {
    const std::string_view usage = cli_texts::help_text;
    for (const cli_option& option : cli_option_table()) {
        EXPECT_NE(usage.find(option.name), std::string_view::npos) << option.name;
        if (!option.short_name.empty()) {
            const std::string both =
                std::string(option.short_name) + ", " + std::string(option.name);
            EXPECT_NE(usage.find(both), std::string_view::npos) << both;
        }
    }
    for (const cli_command_word& command : cli_command_table())
        EXPECT_NE(usage.find(command.word), std::string_view::npos) << command.word;
}

// The parser takes the first row that answers to a word: a second one would never be reached.
TEST(option_table, no_two_rows_answer_to_one_word) {
    std::set<std::string_view> words;
    for (const cli_option& option : cli_option_table()) {
        EXPECT_TRUE(words.insert(option.name).second) << option.name;
        if (!option.short_name.empty()) {
            EXPECT_TRUE(words.insert(option.short_name).second) << option.short_name;
        }
    }
}

// A row that goes only with another must name a row, and its refusal must say why.
TEST(option_table, an_option_that_goes_with_another_names_a_row_and_says_why) {
    for (const cli_option& option : cli_option_table()) {
        if (option.only_with.empty()) continue;
        EXPECT_FALSE(option.refusal.empty()) << option.name;
        bool found = false;
        for (const cli_option& other : cli_option_table()) found |= other.name == option.only_with;
        EXPECT_TRUE(found) << option.name << " goes with " << option.only_with;
    }
}

// One fault is told for a line that holds two: the command's words before its options, an
// option the command does not take before a value that cannot be used, and among those the
// table's order rather than the line's.
struct two_faults {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;  // what parse_options says, whole
};

class option_fault_order : public ::testing::TestWithParam<two_faults> {};

TEST_P(option_fault_order, tells_the_first_by_a_fixed_order) {
    const parsed_options parsed = parse_options(GetParam().arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    lines, option_fault_order,
    ::testing::Values(
        two_faults{"unknown_option_before_help", {"--bogus", "--help"}, "непозната опция --bogus"},
        two_faults{"missing_file_before_an_option", {"send", "--write"}, "липсва файл"},
        two_faults{"extra_word_before_an_option",
                   {"new-start-value", "x", "--port", "1"},
                   "излишен аргумент x"},
        two_faults{"option_not_taken_before_a_bad_value",
                   {"receive", "f", "--port", "x", "--wait", "5"},
                   "--wait е за send"},
        two_faults{"values_in_the_tables_order",
                   {"send", "f", "--port", "x", "--to", "h"},
                   "--to иска номер ХОСТ:ПОРТ с порт от 1 до 65535, не „h“"},
        two_faults{"an_option_not_taken_before_one_without_its_partner",
                   {"new-start-value", "--force", "--verbose"},
                   "new-start-value приема само --write и --force"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
