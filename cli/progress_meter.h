#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/transfer_stream.h"

// What one progress line shows.
struct progress_sample {
    int percent = 0;
    std::uint64_t carried = 0;               // bytes
    std::optional<std::uint64_t> total;      // bytes, once known
    std::optional<double> bytes_per_second;  // once measurable
    std::optional<double> seconds_left;      // once estimable
};

std::string format_bytes(std::uint64_t bytes);
std::string format_duration(double seconds);
// "data.bin  42%  1,2 MiB / 3,0 MiB  850,0 KiB/s  остават 0:03", no wider than columns
// (counted in characters): the name is shortened in its middle first, then the fields at
// the end are dropped.
std::string format_progress(const std::string& name, const progress_sample& sample,
                            unsigned columns);
// The line that stays after a success: "data.bin 100%  3,0 MiB  850,0 KiB/s  за 0:04".
std::string format_final(const std::string& name, std::uint64_t total, double seconds,
                         unsigned columns);
// Characters of a UTF-8 text.
std::size_t text_width(const std::string& text);

// How the line is drawn on standard error: not at all (not a terminal), by returning to the
// start of the line and overwriting it with blanks (a terminal without escape sequences,
// TERM=dumb), or with the erase-line sequence.
enum class progress_drawing { none, plain, escapes };

// The stream loops report the bytes carried of the total, which both ends know once the
// header has been acknowledged. The meter is made when the connection is there, so its speeds
// count from then, not from the wait before.
class progress_meter : public progress_bar {
  public:
    using clock = std::chrono::steady_clock;

    // size: the file's, when known before the loop says it; columns: the terminal's width now.
    progress_meter(progress_drawing drawing, std::string name, std::optional<std::uint64_t> size,
                   std::function<unsigned()> columns);

    // The runs' own positions (0 when a run ends) say nothing the bytes do not.
    void set_pos(int) override {}
    void carried(std::uint64_t done, std::uint64_t total) override;
    // Redraws with the time that has passed, at most a few times a second.
    void tick();
    // Clears the line, so that what comes next starts on a clean line.
    void clear();
    // After a success: the line at 100% with the total and the average speed, kept.
    void finish();

    // The bytes carried: acknowledged at a sender, written at a receiver.
    std::uint64_t carried() const noexcept { return carried_; }
    // The total, once the loop has reported it or the size was given.
    std::optional<std::uint64_t> total() const noexcept { return total_; }
    // True once the header has been acknowledged.
    bool size_agreed() const noexcept { return first_report_.has_value(); }
    double seconds_since_start() const;
    progress_sample sample(clock::time_point now) const;

  private:
    void draw(clock::time_point now, bool force);
    void put(const std::string& line);

    progress_drawing drawing_;
    std::string name_;
    std::optional<std::uint64_t> total_;
    std::function<unsigned()> columns_;
    clock::time_point started_;
    std::uint64_t carried_ = 0;
    std::optional<clock::time_point> first_report_;
    std::uint64_t carried_at_first_ = 0;
    clock::time_point last_draw_{};
    bool line_shown_ = false;
    std::size_t shown_width_ = 0;
};
