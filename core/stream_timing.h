#pragma once

#include <chrono>
#include <cstdint>

// What the loops tell about where their time goes, to whoever listens on the loop's thread:
// halvik-cli, to point to the speed modes. While nobody listens nothing is measured.
class stream_listener {
  public:
    virtual ~stream_listener() = default;
    // The receiver that flushes after each chunk: a chunk of bytes written and flushed, the
    // flush in flush.
    virtual void chunk_flushed(std::uint64_t bytes, std::chrono::steady_clock::duration flush) = 0;
    // The lock-step sender: a chunk of bytes acknowledged.
    virtual void chunk_acknowledged(std::uint64_t bytes) = 0;
};

// listener is the calling thread's for as long as this lives.
class stream_listening {
  public:
    explicit stream_listening(stream_listener& listener);
    ~stream_listening();
    stream_listening(const stream_listening&) = delete;
    stream_listening& operator=(const stream_listening&) = delete;

    static stream_listener* on_this_thread() noexcept;

  private:
    stream_listener* previous_;
};
