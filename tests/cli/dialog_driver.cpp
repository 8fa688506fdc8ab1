// One real transfer dialog, offscreen, steered over standard input and output, so that a test
// can set it against halvik-cli as two people would set the program against each other:
//   dialog_driver receive|send FILE
// prints "own: NUMBER" (the own-number label), reads the other side's number as one line,
// clicks the file label (the file dialog answers FILE), clicks the number label and types
// the number in, and presses OK. A receiving dialog prints "waiting" once its run waits. Every
// message box prints "message: TEXT"; "done" follows when OK's run has returned.

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "ui/dialog.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void click(CDialog& dialog, int id) {
    QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) return 2;
    const bool receiving = std::string(argv[1]) == "receive";
    const QString path = QString::fromLocal8Bit(argv[2]);

    set_message_box_sink([](QWidget*, const QString&, const QString& text) {
        say("message: " + text.toStdString());
    });
    set_file_dialog_sink([path](file_dialog_kind) { return std::optional<QString>(path); });

    std::unique_ptr<CDialog> dialog;
    if (receiving)
        dialog = std::make_unique<receive_file>();
    else
        dialog = std::make_unique<send_file>();
    const int peer_label = receiving ? 1026 : 1030;
    const int peer_edit = receiving ? 1004 : 1029;

    QTimer::singleShot(0, dialog.get(), [&] {
        say("own: " + GetWindowText(dialog->GetDlgItem(1031)).toStdString());
        std::string number;
        std::getline(std::cin, number);
        // The file first: choosing it writes the members back into the controls, which would
        // wipe a number typed but not yet taken over by leaving the edit.
        click(*dialog, 1006);
        click(*dialog, peer_label);
        static_cast<QLineEdit*>(dialog->GetDlgItem(peer_edit))
            ->setText(QString::fromStdString(number));
        // The first events handled after OK was pressed are those of the run's first wait.
        if (receiving) QTimer::singleShot(0, dialog.get(), [] { say("waiting"); });
        click(*dialog, 1);
        say("done");
        dialog->OnCancel();
    });
    dialog->DoModal();
    return 0;
}
