#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_support.h"

namespace {

const std::string erase_line = "\033[K";

std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// What a terminal shows of each redraw: the pieces between carriage returns and line ends,
// without the erase-line sequence.
std::vector<std::string> drawn_pieces(std::string shown) {
    for (std::size_t at = shown.find(erase_line); at != std::string::npos;
         at = shown.find(erase_line, at))
        shown.erase(at, erase_line.size());
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= shown.size(); ++i) {
        if (i == shown.size() || shown[i] == '\r' || shown[i] == '\n') {
            if (i > start) pieces.push_back(shown.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

struct terminal_case {
    const char* name;
    bool sender_on_terminal;  // else the receiver's standard error is the terminal
    const char* term;         // TERM; empty: unset
    unsigned columns;
    std::string file_name = "source";
};

class cli_progress : public ::testing::TestWithParam<terminal_case> {};

// On a terminal the line fits its width, uses escape sequences only where the terminal
// has them, and stays after a success at 100% with the total and the average speed.
TEST_P(cli_progress, fits_the_terminal_and_stays_at_100_percent) {
    const terminal_case& c = GetParam();
    cli_folder folder;
    const std::size_t size = 200000;
    const auto source = folder / c.file_name;
    const auto target = folder / ("copy-" + c.file_name);
    write_bytes(source, pattern_bytes(size, 8));
    const std::string host = own_host();
    const std::string receiver_port = std::to_string(free_port());
    const std::string sender_port = std::to_string(free_port());
    std::vector<std::string> environment = folder.environment();
    environment.push_back(std::string("TERM=") + c.term);

    // Off a terminal the receiver says that it waits only when verbose.
    std::vector<std::string> receive{cli_binary(),  "receive", target.string(),         "--port",
                                     receiver_port, "--from",  host + ":" + sender_port};
    if (c.sender_on_terminal) receive.push_back("--verbose");
    child_process receiver(receive, environment, !c.sender_on_terminal, c.columns);
    ASSERT_TRUE(receiver.stderr_line("чакам връзка")) << receiver.err();
    child_process sender({cli_binary(), "send", source.string(), "--port", sender_port, "--to",
                          host + ":" + receiver_port},
                         environment, c.sender_on_terminal, c.columns);
    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    ASSERT_EQ(read_bytes(target), read_bytes(source));

    const std::string& shown = c.sender_on_terminal ? sender.err() : receiver.err();
    std::string name =
        c.sender_on_terminal ? source.filename().string() : target.filename().string();
    // Control characters of a name show as '?'.
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
    const bool escapes = std::string(c.term) == "xterm";
    EXPECT_EQ(shown.find('\033') != std::string::npos, escapes) << shown;
    if (escapes) {
        EXPECT_NE(shown.find("\r" + erase_line), std::string::npos) << shown;
    }

    const std::vector<std::string> pieces = drawn_pieces(shown);
    ASSERT_FALSE(pieces.empty()) << shown;
    for (const std::string& piece : pieces) {
        // The own number's name form is a line of its own, before the progress line starts.
        if (piece.rfind("твоят номер по име: ", 0) == 0) continue;
        EXPECT_LT(characters(piece), c.columns) << "[" << piece << "] of\n" << shown;
    }

    // The last thing shown is the final line, ended, and nothing erases it.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n") << shown;
    std::string final_line = pieces.back();
    while (!final_line.empty() && final_line.back() == ' ') final_line.pop_back();
    EXPECT_NE(final_line.find("100%"), std::string::npos) << final_line;
    // A narrow terminal keeps only what fits; a usual one gets it all.
    if (c.columns < 60) return;
    EXPECT_NE(final_line.find(" 100%  195,3 KiB  "), std::string::npos) << final_line;
    EXPECT_NE(final_line.find("/s  за 0:"), std::string::npos) << final_line;
    if (characters(name) + 40 < c.columns) {
        EXPECT_EQ(final_line.rfind(name + " 100%", 0), 0u) << final_line;
    } else {
        // A name too long for the line keeps its start and its end.
        EXPECT_NE(final_line.find("…"), std::string::npos) << final_line;
        EXPECT_EQ(final_line.rfind(name.substr(0, 4), 0), 0u) << final_line;
        const std::string end = name.substr(name.size() - 4);
        EXPECT_NE(final_line.find(end + " 100%"), std::string::npos) << final_line;
    }
    // The sender knows the total from the start.
    if (c.sender_on_terminal && c.columns >= 80) {
        EXPECT_NE(shown.find("  2%  4,0 KiB / 195,3 KiB"), std::string::npos) << shown;
    }
    // Both ends show the exact total, the receiver as soon as the header has told it.
    if (c.columns >= 80) {
        EXPECT_NE(shown.find(" / 195,3 KiB  "), std::string::npos) << shown;
    }
    EXPECT_EQ(shown.find('~'), std::string::npos) << shown;
}

const std::string long_name =
    "отчет-за-тримесечието-с-много-дълго-име-" + std::string(30, 'x') + "-край.bin";

INSTANTIATE_TEST_SUITE_P(
    terminals, cli_progress,
    ::testing::Values(terminal_case{"sender_xterm_80", true, "xterm", 80},
                      terminal_case{"sender_xterm_narrow", true, "xterm", 40},
                      terminal_case{"sender_xterm_very_narrow", true, "xterm", 16},
                      terminal_case{"sender_dumb", true, "dumb", 80},
                      terminal_case{"sender_dumb_narrow", true, "dumb", 30},
                      terminal_case{"sender_term_unset", true, "", 80},
                      terminal_case{"sender_long_name", true, "xterm", 80, long_name},
                      terminal_case{"sender_long_name_dumb", true, "dumb", 60, long_name},
                      terminal_case{"sender_escape_in_name_dumb", true, "dumb", 80,
                                    "a\033[31mb\r.bin"},
                      terminal_case{"receiver_xterm_80", false, "xterm", 80},
                      terminal_case{"receiver_dumb_wide", false, "dumb", 200},
                      terminal_case{"receiver_long_name", false, "xterm", 72, long_name}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
