#include "cli/prompts.h"

#include <unistd.h>

#include <cstdio>

#include "cli/peer_number_check.h"
#include "cli/program_lines.h"
#include "core/text.h"
#include "platform/terminal.h"
#include "texts/cli_texts.h"

namespace {

// A typed text as a line may show it: a control character would move the cursor.
std::string shown_text(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

}  // namespace

// Spaces around a pasted number are no part of it.
line_read ask_peer_number(std::u16string_view caption, std::string& number,
                          const cancel_token& interrupt) {
    const std::string prompt = to_utf8(caption) + " ";
    for (;;) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        std::string line;
        const line_read read = read_line(line, interrupt);
        // A terminal echoes the answer and its line end; from a pipe, the prompt's line is
        // ended here, so that what comes next starts a line of its own.
        if (read == line_read::got && !is_terminal(STDIN_FILENO)) std::fputc('\n', stderr);
        if (read != line_read::got) return read;
        if (trimmed(line).empty()) continue;
        if (const auto usable = well_formed_peer_number(line)) {
            number = *usable;
            return line_read::got;
        }
        say(cli_texts::not_a_peer_number(shown_text(trimmed(line))));
    }
}
