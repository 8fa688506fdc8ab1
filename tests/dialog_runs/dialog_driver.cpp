// One real transfer dialog, offscreen, worked over stdin and stdout by a test in another
// process. Commands, one a line: "peer <number>", "file <path>", "ok", "cancel". Reports:
// "own <number>" when the dialog is up and after every run; "waiting" once a run waits on
// its socket; "message <text>" for every message box; "done <n>" when OK's n-th run has
// returned; "title <text>" whenever the window's title changes; "closed" when the dialog has
// closed. With --short-dead-connection-limits as the second
// argument, a connection whose other end has vanished fails within seconds.
#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "ids/resource_ids.h"
#include "platform/connection_setup.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

void report(const std::string& line) {
    std::cout << line << std::endl;
}

void report_own_number(const CDialog& dialog) {
    report("own " + own_number(dialog).toStdString());
}

struct dialog_ids {
    int peer_label;
    int peer_edit;
};

int runs_done = 0;

void handle(CDialog& dialog, dialog_ids ids, message_recorder& messages, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const QString argument =
        space == std::string::npos ? QString() : QString::fromStdString(line.substr(space + 1));
    if (command == "peer") {
        type_peer_number(dialog, ids.peer_label, ids.peer_edit, argument);
    } else if (command == "file") {
        choose_file(dialog, argument);
    } else if (command == "ok") {
        // Timers fire only in the run's pump, that is once it waits on its socket.
        QTimer::singleShot(0, &dialog, [] { report("waiting"); });
        messages.shown.clear();
        click_control(dialog, IDOK);
        for (const QString& text : messages.texts()) report("message " + text.toStdString());
        report("done " + std::to_string(++runs_done));
        report_own_number(dialog);
    } else if (command == "cancel") {
        click_control(dialog, IDCANCEL);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string side = argc > 1 ? argv[1] : "";
    std::unique_ptr<CDialog> dialog;
    dialog_ids ids{};
    if (side == "receive") {
        dialog = std::make_unique<receive_file>();
        ids = {idc_sender_label, idc_sender_number};
    } else if (side == "send") {
        dialog = std::make_unique<send_file>();
        ids = {idc_recipient_label, idc_recipient_number};
    } else {
        std::cerr << "usage: session_dialog_driver receive|send [--short-dead-connection-limits]\n";
        return 2;
    }
    message_recorder messages(*dialog);
    QObject::connect(dialog.get(), &QWidget::windowTitleChanged,
                     [](const QString& title) { report("title " + title.toStdString()); });
    if (argc > 2 && std::string(argv[2]) == "--short-dead-connection-limits") {
        using namespace std::chrono_literals;
        set_dead_connection_limits({1s, 1s, 2, 3000ms});
    }

    // Lines are read on a thread of their own and handled on the dialog's.
    std::thread reader([&dialog, ids, &messages] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                dialog.get(),
                [&dialog, ids, &messages, line] { handle(*dialog, ids, messages, line); },
                Qt::QueuedConnection);
            if (line == "cancel") return;
        }
        // The test has gone: close the dialog.
        QMetaObject::invokeMethod(
            dialog.get(), [&dialog] { click_control(*dialog, IDCANCEL); }, Qt::QueuedConnection);
    });

    QTimer::singleShot(0, dialog.get(), [&dialog] { report_own_number(*dialog); });
    dialog->DoModal();
    report("closed");
    reader.join();
    return 0;
}
