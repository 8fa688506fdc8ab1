#include "ui/termination_watch.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <vector>

#include "platform/termination_signals.h"
#include "winkit/dialog.h"

termination_watch::termination_watch(QObject* parent)
    : QObject(parent), notifier_(termination_signals::install(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        termination_signals::take();
        end_every_window();
    });
}

int termination_watch::signal_caught() {
    return termination_signals::caught();
}

void termination_watch::end_every_window() {
    // Qt's own dialogs first: a message box or file dialog open inside a handler returns, and
    // the handler goes on to its end.
    std::vector<QPointer<QDialog>> qt_dialogs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && !qobject_cast<CDialog*>(dialog))
            qt_dialogs.emplace_back(dialog);
    }
    for (const QPointer<QDialog>& dialog : qt_dialogs) {
        if (dialog) dialog->reject();
    }
    const std::vector<CDialog*> open = CDialog::open_dialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->OnCancel();
}
