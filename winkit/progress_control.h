#pragma once

#include <QColor>
#include <QProgressBar>

// A template's progress bar ("msctls_progress32") as PBS_SMOOTH draws it: no text and no
// border. A flat track a shade darker than the window shows where the bar is even at 0 %; the
// filled part has the selection colour.
class progress_control : public QProgressBar {
    Q_OBJECT
  public:
    explicit progress_control(QWidget* parent);

    QColor track_colour() const;
    QColor fill_colour() const;
    // The width of the filled part, from the left edge.
    int filled_width() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
