#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/stream_timing.h"
#include "sessions/transfer_options.h"

// halvik-cli's word on the speed modes: once the first MiB has gone, it says once, on
// standard error, when what a mode takes away holds the run. At the receiver that flushes
// after each chunk: flushes of more than a millisecond on average. At the lock-step sender: a
// round trip of two milliseconds or more, the smallest the connection has seen.
class speed_hints final : public stream_listener {
  public:
    using say_line = std::function<void(const std::string& line)>;
    using round_trip_probe = std::function<std::optional<std::chrono::microseconds>()>;

    static constexpr std::uint64_t judged_after = std::uint64_t{1} << 20;
    static constexpr std::chrono::microseconds slow_flush{1000};
    static constexpr std::chrono::microseconds long_round_trip{2000};

    speed_hints(const transfer_options& options, say_line say, round_trip_probe round_trip);

    void chunk_flushed(std::uint64_t bytes, std::chrono::steady_clock::duration flush) override;
    void chunk_acknowledged(std::uint64_t bytes) override;

  private:
    transfer_options options_;
    say_line say_;
    round_trip_probe round_trip_;
    bool judged_ = false;
    std::uint64_t bytes_ = 0;
    std::uint64_t chunks_ = 0;
    std::chrono::steady_clock::duration flushing_{};
};
