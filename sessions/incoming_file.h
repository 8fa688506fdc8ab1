#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/file_system.h"

// The file a reception writes into. For a regular target (or none yet) it is a new file beside
// the file the target path reaches, links followed, and it takes that file's place only once
// everything has arrived; until then that path stays exactly as it was, whatever happens. The
// new file has no name while it fills where the file system allows that; elsewhere it has a
// hidden name and is locked while in use, so that the next reception into the folder can
// remove one that a stopped run left behind. A device or a pipe is written in place: there
// is no old content to keep there.
class incoming_file {
  public:
    incoming_file() = default;
    // Deletes a new file that was neither kept nor discarded, quietly.
    ~incoming_file();
    incoming_file(const incoming_file&) = delete;
    incoming_file& operator=(const incoming_file&) = delete;

    // False when the target cannot be written or replaced: an existing target that does not
    // open for writing (a read-only file, a folder, a socket, a link the kernel will not
    // follow), a folder where no new file can be made, or a file that the folder does not let
    // this user replace. The new file has the old file's owner, permissions and attributes
    // before any data goes into it. Everything that keep needs is open once this returns.
    bool open(const std::string& target_path);
    // A descriptor that is already open for writing (standard output), written in place like
    // a pipe: what arrives before a failure stays written.
    bool open_in_place(int descriptor);

    // The room that a new file beside the target can still take, the old file still there;
    // nullopt for a target written in place, or where the file system does not tell.
    std::optional<std::uint64_t> room() const;

    CFile& file() noexcept { return file_; }
    // The hidden name of the new file while it has one; empty otherwise.
    const std::string& path() const noexcept { return path_; }

    // The whole store: the data on the disk, the new file under the target's name, the folder
    // synced, the file closed. Throws CFileException; before the new file is in place, it
    // then goes with discard. Once it is in place, only an I/O error of the folder's sync
    // throws: the file stands under its name, but the name may not survive a power cut.
    void keep();

    // The new file deleted (a target written in place stays). Throws CFileException when it
    // cannot be.
    void discard();

  private:
    // False when closing reported a failure (a write the system could not complete).
    bool close() noexcept;

    enum class kind { none, in_place, unnamed, named, kept };

    bool prepare(const std::string& target_path);
    bool reach_target(const std::string& target_path, CFile& existing);
    unsigned creation_mode() const;
    bool make_new_file();
    bool make_named_file();
    void name_unnamed_file();

    kind kind_ = kind::none;
    std::string target_;  // the file the target path reaches
    std::string folder_;
    bool target_exists_ = false;
    std::string path_;  // the new file's hidden name; empty once kept or discarded
    folder_sync folder_sync_;
    CFile file_;
};

// ".<target name>.halvik-<suffix>.part" in the target's folder.
std::string incoming_file_path(const std::string& target_path, const std::string& suffix);
// True for a name that incoming_file_path makes (a suffix of 12 hexadecimal digits).
bool is_incoming_file_name(const std::string& name);
