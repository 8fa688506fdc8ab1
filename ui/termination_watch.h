#pragma once

#include <QObject>
#include <QSocketNotifier>

// Ends the program in order on SIGTERM, SIGHUP or SIGINT, as a person would with the mouse:
// the open message boxes and file dialogs are dismissed, and every dialog in its modal loop is
// cancelled, the topmost first, so that a run in progress is abandoned as by Cancel (its new
// file deleted, the target as it was) and the main window then closes. The event loop also
// runs inside a run's waits, so the signal is seen there too.
class termination_watch : public QObject {
  public:
    explicit termination_watch(QObject* parent = nullptr);

    // The signal that ended the program, or 0.
    static int signal_caught();

  private:
    void end_every_window();

    QSocketNotifier notifier_;
};
