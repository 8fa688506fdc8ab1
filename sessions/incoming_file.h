#pragma once

#include <string>

#include "platform/file.h"

// The file a reception writes into: a new file beside the target, created exclusively and
// put in the target's place only once everything has arrived. Until then the target path
// stays exactly as it was before the run, whatever happens.
class incoming_file {
  public:
    incoming_file() = default;
    // Deletes a new file that was neither kept nor discarded, quietly.
    ~incoming_file();
    incoming_file(const incoming_file&) = delete;
    incoming_file& operator=(const incoming_file&) = delete;

    // False when the target could not be written: an existing target that does not open for
    // writing (a read-only file, a folder), or no new file can be made in its folder.
    bool open(const std::string& target_path);

    CFile& file() noexcept { return file_; }
    const std::string& path() const noexcept { return path_; }

    // False when closing reported a failure (a write the system could not complete).
    bool close() noexcept;
    // The closed file renamed over the target. Throws CFileException; the new file is then
    // still there, for discard.
    void keep();
    // The new file deleted. Throws CFileException when it cannot be.
    void discard();

  private:
    std::string target_;
    std::string path_;  // the new file; empty once kept or discarded
    CFile file_;
};

// ".<target name>.halvik-<suffix>.part" in the target's folder.
std::string incoming_file_path(const std::string& target_path, const std::string& suffix);
