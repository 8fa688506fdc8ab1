/*
 * Drives a dialog through its own controls, finding each by id and sending it Qt test events. File
 * choices and message boxes pass through replaceable sinks in dialog.services(): choose_file swaps
 * one for the length of a single click, message_recorder swaps the other for its whole lifetime,
 * and both put the earlier sink back. A recorded message also keeps the progress bar's value at
 * that moment.
 */
#include "tests/dialog_runs/dialog_driving.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <utility>

#include "ids/resource_ids.h"
#include "winkit/dialog.h"

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

void click_control(CDialog& dialog, int id) {
    click(dialog.GetDlgItem(id));
}

void choose_file(CDialog& dialog, const QString& path) {
    file_dialog_sink& file_dialog = dialog.services().file_dialog;
    const file_dialog_sink previous = std::exchange(
        file_dialog, [path](file_dialog_kind) { return std::optional<QString>(path); });
    click_control(dialog, idc_file_label);
    file_dialog = previous;
}

void type_peer_number(CDialog& dialog, int label, int edit, const QString& number) {
    dialog.activateWindow();
    // Focus and typing depend on an active window; a timeout only warns, and the typing is still
    // tried.
    if (!QTest::qWaitForWindowActive(&dialog)) qWarning("the dialog did not become active");
    click_control(dialog, label);
    auto* line = qobject_cast<QLineEdit*>(dialog.GetDlgItem(edit));
    line->setFocus(Qt::MouseFocusReason);
    line->selectAll();
    QTest::keyClicks(line, number);
    // Leaving the edit is what carries the number into the label.
    QTest::keyClick(line, Qt::Key_Tab);
}

QString own_number(const CDialog& dialog) {
    return GetWindowText(dialog.GetDlgItem(idc_own_label));
}

int progress_position(const CDialog& dialog) {
    return qobject_cast<QProgressBar*>(dialog.GetDlgItem(idc_progress))->value();
}

message_recorder::message_recorder(CDialog& dialog)
    : dialog_(dialog),
      previous_(std::exchange(dialog.services().message_box,
                              [this](QWidget*, const QString& caption, const QString& text) {
                                  shown.push_back({caption, text, progress_position(dialog_)});
                              })) {}

// Restoring the sink needs a living dialog, so declare a recorder after its dialog.
message_recorder::~message_recorder() {
    dialog_.services().message_box = std::move(previous_);
}

std::vector<QString> message_recorder::texts() const {
    std::vector<QString> result;
    for (const auto& message : shown) result.push_back(message.text);
    return result;
}
