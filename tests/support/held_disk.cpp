/*
 * Stacks two loop-mounted ext4 images on a tmpfs and stalls writes to the upper one by freezing
 * the lower one, which holds its image file. The constructor builds from the bottom up and sets
 * ready_ only at the end; the destructor thaws, waits for flush threads, then unmounts from the
 * top down. held_ records whether a thaw is owed, so the test, the destructor and the thread of
 * release_at_deadline can each call release().
 */
#include "tests/support/held_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_flusher.h"

namespace fs = std::filesystem;

namespace {

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool make_ext4(const fs::path& image, const char* size) {
    return run("truncate -s " + std::string(size) + " '" + image.string() + "'") &&
           run("mkfs.ext4 -q -F '" + image.string() + "'");
}

// Commits of the journal only when a flush asks for them, so that nothing but the test's
// own flushes writes while the disk below is frozen.
bool mount_image(const fs::path& image, const fs::path& at) {
    fs::create_directories(at);
    return run("mount -o loop,commit=3600 '" + image.string() + "' '" + at.string() + "'");
}

// The device mounted at a mount point, as /proc/self/mountinfo names it ("loop3").
std::string device_at(const fs::path& at) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        if (point != at.string()) continue;
        // The optional fields before the dash vary in number, so type and source are read from
        // behind it: " - ext4 /dev/loop3 rw" gives "loop3".
        const auto dash = line.find(" - ");
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source;
        rest >> type >> source;
        return fs::path(source).filename().string();
    }
    return {};
}

void freeze(const fs::path& at, unsigned long request) {
    const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + at.string());
    const int result = ::ioctl(fd, request, 0);
    ::close(fd);
    if (result != 0) throw std::runtime_error("cannot freeze or thaw " + at.string());
}

}  // namespace

held_disk::held_disk(const fs::path& folder)
    : base_(folder / "held-base"), lower_(folder / "held-lower"), upper_(folder / "held-disk") {
    fs::create_directories(base_);
    // Each layer has to fit in the one below: a 48M image in an 80M one in 96M of tmpfs. An early
    // return leaves ready_ false.
    if (::mount("tmpfs", base_.c_str(), "tmpfs", 0, "size=96m") != 0) return;
    if (!make_ext4(base_ / "lower.img", "80M") || !mount_image(base_ / "lower.img", lower_)) return;
    if (!make_ext4(lower_ / "upper.img", "48M") || !mount_image(lower_ / "upper.img", upper_))
        return;
    upper_device_ = device_at(upper_);
    ready_ = !upper_device_.empty();
}

held_disk::~held_disk() {
    release();
    // A flush that a run gave up on still holds the upper disk until it has returned.
    wait_for_flush_threads();
    ::umount2(upper_.c_str(), MNT_DETACH);
    ::umount2(lower_.c_str(), MNT_DETACH);
    ::umount2(base_.c_str(), MNT_DETACH);
}

void held_disk::hold() {
    // The sync has to precede the freeze; after it, the upper disk's writes would have nowhere to
    // go and the sync itself would wait.
    const int fd = ::open(upper_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    freeze(lower_, FIFREEZE);
    // Set only after the freeze succeeded: if freeze() throws, release() has nothing to thaw.
    held_ = true;
}

void held_disk::release() {
    // The exchange lets one caller through per hold; a second thaw would fail in the ioctl and
    // make freeze() throw.
    if (held_.exchange(false)) freeze(lower_, FITHAW);
}

// watch_ is declared last, so the mutex, condition and flags exist before its thread starts. The
// disk must outlive this object.
release_at_deadline::release_at_deadline(held_disk& disk, std::chrono::seconds after)
    : watch_([this, &disk, after] {
          std::unique_lock lock(mutex_);
          // True means the destructor set ending_ in time, even before this wait began; false
          // means the time ran out.
          if (ended_.wait_for(lock, after, [this] { return ending_; })) return;
          passed_ = true;
          disk.release();
      }) {}

release_at_deadline::~release_at_deadline() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    watch_.join();
}

bool held_disk::flush_waiting() const {
    // Holds two numbers, reads and writes in flight; if it cannot be read, both stay 0 and the
    // answer is false.
    std::ifstream counts("/sys/block/" + upper_device_ + "/inflight");
    unsigned long reads = 0, writes = 0;
    counts >> reads >> writes;
    return reads + writes > 0;
}
