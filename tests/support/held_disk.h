#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// A disk whose flushes the test holds until it lets them go: an ext4 file system in a file,
// mounted through a loop device, whose file lies on a second ext4 file system (on a tmpfs)
// that the test freezes. While that one is frozen, a flush of the upper disk waits for its
// writes, which cannot reach the frozen disk below; everything that needs no writing (a new
// file, an unlink) goes on. Mounted in the test's own mount namespace, removed with it.
class held_disk {
  public:
    explicit held_disk(const std::filesystem::path& folder);
    ~held_disk();  // lets the flushes go, waits for them, and unmounts
    held_disk(const held_disk&) = delete;
    held_disk& operator=(const held_disk&) = delete;

    // False where the disks could not be made (no loop devices, no mkfs.ext4, no mount
    // namespace of the test's own).
    bool ready() const noexcept { return ready_; }
    // Where the upper disk is mounted.
    const std::filesystem::path& path() const noexcept { return upper_; }

    // What is written on the upper disk is on it first; from then on its flushes wait.
    void hold();
    // Lets them go; once is enough, from any thread.
    void release();
    // Whether the upper disk has writes under way, which cannot end while it is held: once a
    // flush has begun. (The count may drop to none for a moment between two of its writes.)
    bool flush_waiting() const;

  private:
    bool ready_ = false;
    std::atomic<bool> held_{false};
    std::filesystem::path base_, lower_, upper_;
    std::string upper_device_;  // loopN
};

// Lets a held disk go once the deadline has passed, unless it has ended before: a run stuck
// in a flush then fails its test instead of hanging it.
class release_at_deadline {
  public:
    release_at_deadline(held_disk& disk, std::chrono::seconds after);
    ~release_at_deadline();
    release_at_deadline(const release_at_deadline&) = delete;
    release_at_deadline& operator=(const release_at_deadline&) = delete;
    bool passed() const noexcept { return passed_; }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::atomic<bool> passed_{false};
    std::thread watch_;
};
