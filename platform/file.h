#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class file_flusher;

// The file exception of the layer. For files, cause is the errno value; for sockets (raised
// by CSocketFile), cause is the Windows Sockets code and is_socket_error is true.
class CFileException : public std::runtime_error {
  public:
    CFileException(int cause, std::string what, bool is_socket_error = false);
    int cause() const noexcept { return cause_; }
    bool is_socket_error() const noexcept { return is_socket_error_; }

  private:
    int cause_;
    bool is_socket_error_;
};

// What fstat tells about an open file or lstat about a path.
struct file_status {
    enum class kind { regular, folder, link, fifo, character_device, block_device, socket };
    kind type;
    unsigned mode;  // permission bits with set-user-id, set-group-id and sticky
    unsigned owner;
    unsigned group;
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t links;
    std::uint64_t size;

    // A regular file or a block device: a file whose length can be known before it is read.
    // A folder, a pipe, a socket or a character device has none.
    bool has_a_length() const noexcept {
        return type == kind::regular || type == kind::block_device;
    }
};

// What Flush does: wait until the data is on the disk, or only start its write-out and leave
// the wait to Sync.
enum class flush_mode { durable, write_out_only };

// A local file, opened on a path in the file system's own (UTF-8) encoding.
class CFile {
  public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,      // with modeWrite: create, or cut an existing file to zero
        modeCreateNew = 0x2000,   // with modeWrite: create, failing if the path exists
        modeNoTruncate = 0x4000,  // with modeCreate: an existing file keeps its content
    };

    CFile();
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False on failure; the errno value is then in last_open_error().
    // A file that the open creates gets create_mode less the umask.
    bool Open(const std::string& path, unsigned flags, unsigned create_mode = 0666);
    // A new file without a name in folder, for writing; LinkAs names it later. False (with
    // the errno value) where the file system cannot make one.
    bool OpenUnnamed(const std::string& folder, unsigned create_mode = 0666);
    // A copy of an open descriptor (standard output, say); the one given stays open.
    bool OpenDescriptor(int descriptor);
    int last_open_error() const noexcept { return open_error_; }

    // Returns the bytes read: fewer than count only at the end of the file.
    unsigned Read(void* buffer, unsigned count);
    void Write(const void* buffer, unsigned count);
    // To the disk (fdatasync), or as set_flush_mode says. Where the disk may make it wait,
    // the flush runs beside the calling thread (file_flusher.h), which pumps meanwhile and
    // gives up on a cancel of its scope (WSAEINTR), as a socket wait does.
    void Flush();
    std::uint64_t GetLength() const;
    // Releases the descriptor in any case; raises if the system reports a failure.
    void Close();
    bool is_open() const noexcept { return fd_ >= 0; }
    int handle() const noexcept { return fd_; }

    // With write_out_only, an error that a started write-out reports fails the next Write,
    // Flush, Sync or Close.
    void set_flush_mode(flush_mode mode) noexcept { flush_mode_ = mode; }
    flush_mode GetFlushMode() const noexcept { return flush_mode_; }
    // The file's data on the disk (fdatasync), whatever the flush mode, waiting as Flush does.
    void Sync();
    // What the file's file system can still take from this user, in bytes (for a user with
    // the power to use the blocks kept back for it, those too); nullopt where the file system
    // does not tell (its statistics fail, or give no size at all).
    std::optional<std::uint64_t> Room() const;

    file_status Status() const;
    // The path the open reached, links resolved: the kernel's own record of it.
    std::string ReachedPath() const;
    // An exclusive advisory lock for as long as the file is open; false only when another
    // open file holds one (a file system that keeps no locks gives none, and true).
    bool TryLock();
    // Gives an unnamed file the name path; raises EEXIST when path exists.
    void LinkAs(const std::string& path);
    // Permission bits without set-user-id and set-group-id, owner and group (where allowed),
    // the access ACL and user attributes of other, as far as the system and the file system
    // allow. Never security attributes.
    void CopyAccessFrom(const CFile& other) noexcept;

    static void Remove(const std::string& path);
    static void Rename(const std::string& from, const std::string& to);

  private:
    // The newly opened fd becomes the file's, with nothing written or pending yet.
    void adopt(int fd);
    void raise_deferred_error();
    void start_write_out();
    // fdatasync, beside the calling thread where the disk may make it wait; raises on a
    // failure that lost something, or on a cancel.
    void sync_data(const char* action);
    bool flushes_may_wait();

    int fd_ = -1;
    int open_error_ = 0;
    flush_mode flush_mode_ = flush_mode::durable;
    std::optional<bool> flushes_may_wait_;  // found out at the first flush
    std::unique_ptr<file_flusher> flusher_;
    int deferred_error_ = 0;
    std::uint64_t written_out_to_ = 0;  // where the last started write-out ended
    std::uint64_t written_ = 0;
};
