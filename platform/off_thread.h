#pragma once

#include <atomic>
#include <functional>

// Runs work on a thread of its own while the calling thread waits as a socket call does
// (pumped_wait.h): pumping, and giving up when its cancel token or also_cancelled asks.
// True once work has ended; false when the wait was cancelled first. The thread then
// finishes unseen, so work must own (by value or shared_ptr) everything it touches. The
// thread takes no signals: they stay with the caller, whose waits they are meant to end. A
// caller that has no pump hook, no cancel token and no also_cancelled runs work itself.
bool run_off_thread(std::function<void()> work, const std::atomic<bool>* also_cancelled = nullptr);
