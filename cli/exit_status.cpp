#include "cli/exit_status.h"

#include <algorithm>

namespace {

// Every text a run shows about the local file; the others are about the socket, the
// connection or the stream.
constexpr const char16_t* local_file_messages[] = {
    u"трябва да избереш файл",
    u"грешка при отварянето на файла",
    u"файлът не може да бъде изтрит",
    u"грешка при четенето на данни от файла",
    u"грешка при записа на данни във файла",
};

}  // namespace

bool is_local_file_message(const std::u16string& text) {
    return std::any_of(std::begin(local_file_messages), std::end(local_file_messages),
                       [&](const char16_t* known) { return text == known; });
}

cli_result result_from_messages(const std::vector<std::u16string>& messages) {
    if (messages.empty()) return cli_result::success;
    // The first message names the cause; a failed deletion after it is a consequence.
    return is_local_file_message(messages.front()) ? cli_result::local_file : cli_result::network;
}

int exit_status(cli_result result, int signal_number) {
    switch (result) {
        case cli_result::success:
            return exit_success;
        case cli_result::bad_usage:
            return exit_bad_usage;
        case cli_result::local_file:
            return exit_local_file;
        case cli_result::network:
            return exit_network;
        case cli_result::abandoned:
            return exit_interrupted_base + signal_number;
    }
    return exit_network;
}
