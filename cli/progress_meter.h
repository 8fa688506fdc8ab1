#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/transfer_stream.h"

// What one progress line shows.
struct progress_sample {
    int percent = 0;
    std::uint64_t carried = 0;               // bytes
    std::optional<double> bytes_per_second;  // once measurable
    std::optional<double> seconds_left;      // once estimable
};

// " 42%   1,2 MiB   850,0 KiB/s   остават 0:03"
std::string format_progress(const progress_sample& sample);
std::string format_bytes(std::uint64_t bytes);
std::string format_duration(double seconds);

// The stream loops report one position per chunk, from the bytes carried before it, so the
// count of reports gives the bytes carried exactly; the receiver does not know the size and
// estimates what is left from the position.
class progress_meter : public progress_bar {
  public:
    using clock = std::chrono::steady_clock;

    // draw: whether to keep a line on standard error; size: the file's, when known.
    progress_meter(bool draw, std::optional<std::uint64_t> size);

    void set_pos(int position) override;
    // Redraws with the time that has passed, at most a few times a second.
    void tick();
    // Clears the line, so that what comes next starts on a clean line.
    void clear();

    std::uint64_t carried() const noexcept { return carried_; }
    progress_sample sample(clock::time_point now) const;

  private:
    void draw(clock::time_point now, bool force);

    bool draw_;
    std::optional<std::uint64_t> size_;
    std::uint64_t chunks_ = 0;
    std::uint64_t carried_ = 0;
    int percent_ = 0;
    std::optional<clock::time_point> first_report_;
    std::uint64_t carried_at_first_ = 0;
    clock::time_point last_draw_{};
    bool line_shown_ = false;
};
