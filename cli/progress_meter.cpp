/*
 * Keeps one line on standard error up to date with how far a transfer has come. carried() stores
 * the counts and remembers the first report, from which sample() works out speed and time left.
 * draw() holds back redraws that come too soon, and put() writes over the line before. The
 * formatting functions turn a sample into text, and fit() shortens it to the terminal's width.
 * clear() takes the line away, while finish() leaves a last one standing.
 */
#include "cli/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/text.h"
#include "texts/cli_texts.h"

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(200);

// Decimal comma, as Bulgarian writes numbers.
std::string one_decimal(double value) {
    // Large enough: format_bytes is the only caller, and the largest 64-bit count comes to
    // 16777216,0 TiB.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result = text;
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

std::string percent_text(int percent) {
    char text[8];
    // Padded to three places so that the fields after it stay put as the number grows; the clamp
    // also keeps the text within the buffer.
    std::snprintf(text, sizeof text, "%3d%%", std::clamp(percent, 0, 100));
    return text;
}

// The first count characters of a UTF-8 text, and the last count.
std::string first_characters(const std::string& text, std::size_t count) {
    std::size_t end = 0, seen = 0;
    // Goes on through the continuation bytes of the last wanted character and stops at the next
    // lead byte, so no character is split: two letters of "твой" end at byte 4.
    while (end < text.size() && seen <= count) {
        if (!is_utf8_continuation(text[end])) {
            if (seen == count) break;
            ++seen;
        }
        ++end;
    }
    return text.substr(0, end);
}

std::string last_characters(const std::string& text, std::size_t count) {
    std::size_t start = text.size(), seen = 0;
    // Going backwards, a character counts once its lead byte is reached, so start never rests
    // inside one.
    while (start > 0 && seen < count) {
        --start;
        if (!is_utf8_continuation(text[start])) ++seen;
    }
    return text.substr(start);
}

// The name and as many of the fields as fit; a line one short of the width, so that the
// terminal never wraps it.
std::string fit(const std::string& name, const std::string& percent,
                const std::vector<std::string>& fields, unsigned columns) {
    // A width of 0 or 1 leaves no room, and the line comes out empty.
    const std::size_t room = columns > 1 ? columns - 1 : 0;
    std::vector<std::string> kept = fields;
    for (;;) {
        std::string rest = percent;
        for (const std::string& field : kept) rest += "  " + field;
        const std::size_t rest_width = text_width(rest);
        const std::size_t name_width = text_width(name);
        if (name_width + 1 + rest_width <= room) return name + " " + rest;
        // A name cut to less than this says little; the fields go first.
        constexpr std::size_t shortest_name = 12;
        if (rest_width + 1 + shortest_name <= room) {
            // At least 11 here, so the subtraction cannot wrap. With 80 columns, a name of 50 and
            // a rest of 40, room is 79 and keep 37: 19 characters, the ellipsis, 18 characters, a
            // blank and the rest fill 79 exactly.
            const std::size_t keep = room - rest_width - 1 - 1;  // one for the ellipsis
            return first_characters(name, keep - keep / 2) + "…" + last_characters(name, keep / 2) +
                   " " + rest;
        }
        // With every field gone the name is given up too, and the percentage stands alone.
        if (kept.empty()) return rest_width <= room ? rest : first_characters(rest, room);
        // The last field goes first: time, then speed, then the amount.
        kept.pop_back();
    }
}

}  // namespace

std::size_t text_width(const std::string& text) {
    return utf8_characters(text);
}

std::string format_bytes(std::uint64_t bytes) {
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // Stops at TiB, the last unit, however large the value still is. 1536 bytes give 1,5 KiB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return one_decimal(value) + " " + units[unit];
}

std::string format_duration(double seconds) {
    // Rounded up, so that 0.2 seconds left reads 0:01 and not 0:00. 3725 seconds give 1:02:05.
    const auto total = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

std::string format_progress(const std::string& name, const progress_sample& sample,
                            unsigned columns) {
    std::string carried = format_bytes(sample.carried);
    if (sample.total) carried += " / " + format_bytes(*sample.total);
    const std::string speed =
        sample.bytes_per_second
            ? format_bytes(static_cast<std::uint64_t>(*sample.bytes_per_second)) + "/s"
            : std::string("-- B/s");
    const std::string left = cli_texts::time_left(
        sample.seconds_left ? format_duration(*sample.seconds_left) : std::string("-:--"));
    return fit(name, percent_text(sample.percent), {carried, speed, left}, columns);
}

std::string format_final(const std::string& name, std::uint64_t total, double seconds,
                         unsigned columns) {
    std::vector<std::string> fields{format_bytes(total)};
    // No average without a time to divide by.
    if (seconds > 0)
        fields.push_back(
            format_bytes(static_cast<std::uint64_t>(static_cast<double>(total) / seconds)) + "/s");
    fields.push_back(cli_texts::time_taken(format_duration(seconds)));
    return fit(name, percent_text(100), fields, columns);
}

progress_meter::progress_meter(progress_drawing drawing, std::string name,
                               std::optional<std::uint64_t> size, std::function<unsigned()> columns)
    : drawing_(drawing),
      name_(std::move(name)),
      total_(size),
      columns_(std::move(columns)),
      started_(clock::now()) {}

void progress_meter::carried(std::uint64_t done, std::uint64_t total) {
    const auto now = clock::now();
    // The first bytes are shown at once, however soon after the header's line they come.
    const bool first_bytes = done > 0 && carried_ == 0;
    carried_ = done;
    total_ = total;
    // Speed is measured from the first report, so waiting before it does not lower the figure.
    if (!first_report_) {
        first_report_ = now;
        carried_at_first_ = done;
    }
    draw(now, first_bytes);
}

void progress_meter::tick() {
    if (first_report_) draw(clock::now(), false);
}

double progress_meter::seconds_since_start() const {
    return std::chrono::duration<double>(clock::now() - started_).count();
}

progress_sample progress_meter::sample(clock::time_point now) const {
    progress_sample s;
    s.carried = carried_;
    s.total = total_;
    if (total_ && *total_ > 0)
        s.percent =
            static_cast<int>(100.0 * static_cast<double>(carried_) / static_cast<double>(*total_));
    if (!first_report_) return s;

    const double seconds = std::chrono::duration<double>(now - *first_report_).count();
    // Too short a time, or no new bytes, gives no speed. From 1000 bytes at the first report to
    // 5000 two seconds later is 2000 a second; with a total of 9000, 2 seconds are left.
    if (seconds >= 0.2 && carried_ > carried_at_first_)
        s.bytes_per_second = static_cast<double>(carried_ - carried_at_first_) / seconds;
    // The speed is above zero whenever it is set, and min keeps the unsigned difference from
    // wrapping when more than the total was carried.
    if (s.bytes_per_second && s.total)
        s.seconds_left =
            static_cast<double>(*s.total - std::min(*s.total, carried_)) / *s.bytes_per_second;
    return s;
}

void progress_meter::draw(clock::time_point now, bool force) {
    if (drawing_ == progress_drawing::none) return;
    // After clear() no line is shown, so the next draw brings it back without waiting for the
    // interval.
    if (!force && line_shown_ && now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    // The width is asked for at every draw, so a resized terminal is followed.
    put(format_progress(name_, sample(now), columns_()));
}

void progress_meter::put(const std::string& line) {
    std::string out = "\r";
    if (drawing_ == progress_drawing::escapes) {
        out += "\033[K" + line;
    } else {
        // Without escape sequences, blanks wipe what a longer line left.
        const std::size_t width = text_width(line);
        out += line;
        // A line of 52 after one of 60 gets 8 blanks.
        if (shown_width_ > width) out += std::string(shown_width_ - width, ' ');
    }
    shown_width_ = text_width(line);
    line_shown_ = true;
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

void progress_meter::clear() {
    if (!line_shown_) return;
    if (drawing_ == progress_drawing::escapes)
        std::fputs("\r\033[K", stderr);
    else
        std::fprintf(stderr, "\r%s\r", std::string(shown_width_, ' ').c_str());
    std::fflush(stderr);
    line_shown_ = false;
    shown_width_ = 0;
}

void progress_meter::finish() {
    if (drawing_ == progress_drawing::none) return;
    // Reads 100% whatever was carried, so it suits only a transfer that completed. The time runs
    // from construction, unlike the live speed.
    put(format_final(name_, carried_, seconds_since_start(), columns_()));
    std::fputs("\n", stderr);
    std::fflush(stderr);
    // The finished line now belongs to the terminal's history; a later clear() must not touch it.
    line_shown_ = false;
    shown_width_ = 0;
}
