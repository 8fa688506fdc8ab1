/*
 * Opens a file and judges it by the status of the open file, so that what is checked is also what
 * gets read. Exceptions from the file class end here as an outcome or an empty result.
 */
#include "platform/readable_file.h"

#include <cerrno>
#include <system_error>

#include "platform/file.h"

source_check check_source_file(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return {source_check::outcome::system_error, file.last_open_error()};
    try {
        const file_status status = file.Status();
        // A folder can be opened for reading, so it is told apart here and given the error a read
        // would report.
        if (status.type == file_status::kind::folder)
            return {source_check::outcome::system_error, EISDIR};
        if (!status.has_a_length()) return {source_check::outcome::not_a_file, 0};
        return {};
    } catch (const CFileException& error) {
        return {source_check::outcome::system_error, error.cause()};
    }
}

std::optional<std::string> read_whole_file(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return std::nullopt;
    try {
        if (file.Status().type != file_status::kind::regular) return std::nullopt;
        std::string content;
        char buffer[4096];
        while (const unsigned got = file.Read(buffer, sizeof buffer)) content.append(buffer, got);
        return content;
    } catch (const CFileException&) {
        // A failure part way drops what was already read.
        return std::nullopt;
    }
}

std::string system_error_text(int error) {
    return std::system_category().message(error);
}
