// The manual pages agree with the program: each page of halvik-cli names every option and
// command that --help lists, and an English page reads on a terminal without UTF-8 too, each
// Bulgarian word given with its English meaning.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/child_process.h"
#include "tests/cli/cli_support.h"

namespace {

struct rendered {
    std::string text;
    std::string errors;
};

// The page as man shows it in that language: wide lines, no words broken at their ends.
rendered render(const std::string& page, const std::string& language) {
    child_process man({MAN_PROGRAM, "-l", std::string(MANUAL_PAGES_DIR) + "/" + page},
                      {"LANG=" + language, "LC_ALL=" + language, "LANGUAGE=", "MANWIDTH=250",
                       "MANROFFOPT=-rHY=0", "MANPAGER=cat", "PAGER=cat", "MAN_KEEP_FORMATTING="});
    man.close_stdin();
    EXPECT_EQ(man.wait(), 0) << man.err();
    return {man.out(), man.err()};
}

// The words of a text, split at anything that cannot be part of an option or a command.
std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) words.insert(word);
        word.clear();
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
            word += c;
        else
            flush();
    }
    flush();
    return words;
}

// What --help lists: every option (a word that starts with "-") and every command (the word
// after "halvik-cli" on a usage line that is no option).
std::set<std::string> listed_by_help() {
    child_process help({cli_binary(), "--help"});
    help.close_stdin();
    EXPECT_EQ(help.wait(), 0);
    std::set<std::string> listed;
    for (const std::string& word : words_of(help.out()))
        if (word.size() > 1 && word[0] == '-' &&
            std::isalpha(static_cast<unsigned char>(word.back())))
            listed.insert(word);
    const std::string program = "halvik-cli ";
    for (std::size_t at = help.out().find(program); at != std::string::npos;
         at = help.out().find(program, at + 1)) {
        const std::size_t start = at + program.size();
        const std::size_t end = help.out().find_first_of(" \n", start);
        const std::string command = help.out().substr(start, end - start);
        if (!command.empty() && command[0] != '-') listed.insert(command);
    }
    return listed;
}

TEST(help, lists_options_and_commands) {
    const std::set<std::string> listed = listed_by_help();
    // What the test reads from --help, so that it cannot pass on an empty list.
    for (const char* known : {"receive", "send", "new-start-value", "--from", "--to", "--port",
                              "--verbose", "-v", "--help", "-h", "--version"})
        EXPECT_TRUE(listed.count(known)) << known;
}

class cli_page : public testing::TestWithParam<const char*> {};

TEST_P(cli_page, names_every_option_and_command_of_help) {
    const rendered page = render(GetParam(), "C.UTF-8");
    const std::set<std::string> words = words_of(page.text);
    for (const std::string& listed : listed_by_help())
        EXPECT_TRUE(words.count(listed)) << GetParam() << " lacks " << listed;
}

INSTANTIATE_TEST_SUITE_P(pages, cli_page, testing::Values("en/halvik-cli.1", "bg/halvik-cli.1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == 'e' ? std::string("english")
                                                         : std::string("bulgarian");
                         });

class english_page : public testing::TestWithParam<const char*> {};

// man formats for a terminal without UTF-8 as plain ASCII, where Cyrillic letters are dropped.
TEST_P(english_page, reads_on_a_terminal_without_utf8) {
    const rendered page = render(GetParam(), "C");
    EXPECT_EQ(page.errors, "");
    EXPECT_EQ(page.text.find("\"\""), std::string::npos) << page.text;
    EXPECT_EQ(page.text.find("\" \""), std::string::npos) << page.text;
    for (unsigned char c : page.text) {
        ASSERT_LT(c, 0x80) << page.text;
    }
    EXPECT_GT(page.text.size(), 1000u);
}

// Where Cyrillic shows, a quoted Bulgarian word is followed by its meaning in brackets.
TEST_P(english_page, gives_each_bulgarian_word_its_meaning) {
    const std::string text = render(GetParam(), "C.UTF-8").text;
    int bulgarian = 0;
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
        const std::size_t close = text.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << text.substr(open, 80);
        const std::string quoted = text.substr(open + 1, close - open - 1);
        const bool cyrillic =
            quoted.find("\xd0") != std::string::npos || quoted.find("\xd1") != std::string::npos;
        if (cyrillic) {
            ++bulgarian;
            const std::size_t after = text.find_first_not_of(" \n", close + 1);
            EXPECT_EQ(text.substr(after, 1), "(") << "\"" << quoted << "\" has no meaning";
            const std::size_t end = text.find(')', after);
            ASSERT_NE(end, std::string::npos);
            const std::string meaning = text.substr(after + 1, end - after - 1);
            EXPECT_TRUE(std::any_of(meaning.begin(), meaning.end(), [](unsigned char c) {
                return std::isalpha(c);
            })) << meaning;
        }
        open = text.find('"', close + 1);
    }
    EXPECT_GT(bulgarian, 3);
}

#ifdef WITH_WINDOWS_PAGES
INSTANTIATE_TEST_SUITE_P(pages, english_page, testing::Values("en/halvik-cli.1", "en/halvik.1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("cli") != std::string::npos
                                        ? std::string("halvik_cli")
                                        : std::string("halvik");
                         });
#else
INSTANTIATE_TEST_SUITE_P(pages, english_page, testing::Values("en/halvik-cli.1"),
                         [](const testing::TestParamInfo<const char*>&) {
                             return std::string("halvik_cli");
                         });
#endif

}  // namespace
