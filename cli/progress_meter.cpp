#include "cli/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(200);

// Decimal comma, as Bulgarian writes numbers.
std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result = text;
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

}  // namespace

std::string format_bytes(std::uint64_t bytes) {
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return one_decimal(value) + " " + units[unit];
}

std::string format_duration(double seconds) {
    const auto total = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

std::string format_progress(const progress_sample& sample) {
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", sample.percent);
    std::string line = percent;
    line += "   " + format_bytes(sample.carried);
    line += "   " + (sample.bytes_per_second
                         ? format_bytes(static_cast<std::uint64_t>(*sample.bytes_per_second)) + "/s"
                         : std::string("-- B/s"));
    line += "   остават " +
            (sample.seconds_left ? format_duration(*sample.seconds_left) : std::string("-:--"));
    return line;
}

progress_meter::progress_meter(bool draw, std::optional<std::uint64_t> size)
    : draw_(draw), size_(size) {}

void progress_meter::set_pos(int position) {
    const auto now = clock::now();
    // The sessions set 0 once more when the loop has ended; that is no chunk.
    if (position == 0 && chunks_ > 0 && percent_ > 0) return;
    ++chunks_;
    carried_ = chunks_ * chunk_limit;
    if (size_) carried_ = std::min(carried_, *size_);
    percent_ = position;
    if (!first_report_) {
        first_report_ = now;
        carried_at_first_ = carried_;
    }
    draw(now, false);
}

void progress_meter::tick() {
    if (first_report_) draw(clock::now(), false);
}

progress_sample progress_meter::sample(clock::time_point now) const {
    progress_sample s;
    s.carried = carried_;
    s.percent = percent_;
    if (size_ && *size_ > 0)
        s.percent =
            static_cast<int>(100.0 * static_cast<double>(carried_) / static_cast<double>(*size_));
    if (!first_report_) return s;

    const double seconds = std::chrono::duration<double>(now - *first_report_).count();
    if (seconds >= 0.2 && carried_ > carried_at_first_)
        s.bytes_per_second = static_cast<double>(carried_ - carried_at_first_) / seconds;
    if (!s.bytes_per_second) return s;

    // The position is trunc(100 * before / (size + 1)) for the bytes carried before the last
    // chunk; without the size, it bounds it.
    std::optional<double> total;
    if (size_) {
        total = static_cast<double>(*size_);
    } else if (percent_ > 0) {
        const double before = static_cast<double>(carried_ - chunk_limit);
        total = std::max(100.0 * before / (percent_ + 0.5), static_cast<double>(carried_));
    }
    if (total) s.seconds_left = (*total - static_cast<double>(carried_)) / *s.bytes_per_second;
    return s;
}

void progress_meter::draw(clock::time_point now, bool force) {
    if (!draw_) return;
    if (!force && line_shown_ && now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    line_shown_ = true;
    std::fprintf(stderr, "\r\033[K%s", format_progress(sample(now)).c_str());
    std::fflush(stderr);
}

void progress_meter::clear() {
    if (!line_shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    line_shown_ = false;
}
