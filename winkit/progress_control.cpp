#include "winkit/progress_control.h"

#include <QPainter>

namespace {

// A blend of two colours: the share of b, 0 to 1.
QColor blend(const QColor& a, const QColor& b, double share) {
    const auto mix = [share](int x, int y) { return static_cast<int>(x + (y - x) * share + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace

progress_control::progress_control(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

QColor progress_control::track_colour() const {
    // Toward the text colour, so the track stands out on a light and on a dark window alike.
    return blend(palette().color(QPalette::Window), palette().color(QPalette::WindowText), 0.12);
}

QColor progress_control::fill_colour() const {
    return palette().color(QPalette::Highlight);
}

int progress_control::filled_width() const {
    const qint64 range = qint64(maximum()) - minimum();
    if (range <= 0) return 0;
    const qint64 done = qint64(value()) - minimum();
    return static_cast<int>((done * width() + range / 2) / range);
}

void progress_control::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), track_colour());
    const int filled = filled_width();
    if (filled > 0) painter.fillRect(QRect(0, 0, filled, height()), fill_colour());
}
