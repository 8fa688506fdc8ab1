/*
 * Asks the platform and session checks about the run's one file and turns their outcome into a
 * sentence for the user, or into nothing when the file will do. Receiving leads to the target
 * check, sending to the source check. A system error breaks out of the switch and is worded after
 * it.
 */
#include "cli/local_file_checks.h"

#include "platform/readable_file.h"
#include "sessions/receive_target_check.h"
#include "texts/cli_texts.h"

namespace {

// A FIFO, a socket or a character device has no length to send.
std::optional<std::string> why_unsendable(const std::string& path) {
    const source_check check = check_source_file(path);
    switch (check.result) {
        case source_check::outcome::readable:
            return std::nullopt;
        case source_check::outcome::not_a_file:
            return std::string(cli_texts::not_a_regular_file);
        case source_check::outcome::system_error:
            break;
    }
    return system_error_text(check.error);
}

std::optional<std::string> why_unwritable(const local_file& file) {
    // For standard output no path is checked; the error noted as the program started decides
    // alone.
    if (file.to_standard_output) {
        if (file.standard_output_error == 0) return std::nullopt;
        return system_error_text(file.standard_output_error);
    }
    const target_check check = check_receive_target(file.path);
    switch (check.result) {
        case target_check::outcome::usable:
            return std::nullopt;
        case target_check::outcome::replaced_only_by_owner:
            return std::string(cli_texts::replaced_only_by_owner);
        case target_check::outcome::system_error:
            break;
    }
    return system_error_text(check.error);
}

}  // namespace

std::optional<std::string> why_unusable(const local_file& file) {
    return file.receiving ? why_unwritable(file) : why_unsendable(file.path);
}
