// SIGTERM, SIGHUP and SIGINT end the windowed program in order: idle it just ends; with a window
// open above the main window that window closes first; during a transfer, at either end, the
// run is abandoned as by Cancel (the new file deleted, the target as it was). The signals are
// real, sent to the test's own process, and the other end is a real halvik-cli process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/halvik_app.h"
#include "ui/receive_file.h"
#include "ui/transfer_dialog.h"

namespace {

struct ended_program {
    bool init_result = true;
    int exit_code = -1;
};

// Runs the whole program as main does; body is called once the main window is up. The
// program's message boxes and file dialogs go to boxes and files where they are given, else
// to the desktop's own.
ended_program run_program(message_recorder* boxes, file_dialog_script* files,
                          const std::function<void(CDialog& main)>& body) {
    int argc = 1;
    char name[] = "halvik";
    char* argv[] = {name, nullptr};
    CHalvikApp app(argc, argv);
    if (boxes) boxes->record(app.services());
    if (files) files->answer(app.services());
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        auto* main = qobject_cast<CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(main, nullptr);
        body(*main);
    });
    ended_program ended;
    ended.init_result = app.InitInstance();
    ended.exit_code = app.ExitInstance();
    return ended;
}

// Fails the test instead of hanging it should the program not end.
class program_watchdog {
  public:
    program_watchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            fired = true;
            for (CDialog* open : CDialog::open_dialogs()) open->EndDialog(QDialog::Rejected);
        });
        timer_.start(20000);
    }
    bool fired = false;

  private:
    QTimer timer_;
};

class idle_program : public testing::TestWithParam<int> {};

TEST_P(idle_program, ends_on_the_signal) {
    message_recorder no_boxes;
    program_watchdog guard;
    const ended_program ended =
        run_program(&no_boxes, nullptr, [](CDialog&) { ASSERT_EQ(kill(getpid(), GetParam()), 0); });
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(ended.init_result);
    EXPECT_EQ(ended.exit_code, 128 + GetParam());
    EXPECT_TRUE(no_boxes.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(kinds, idle_program, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM  ? "sigterm"
                                    : info.param == SIGHUP ? "sighup"
                                                           : "sigint";
                         });

TEST(program, the_about_box_and_the_main_window_close_on_sigterm) {
    message_recorder no_boxes;
    program_watchdog guard;
    bool about_was_open = false;
    bool main_shown_again = true;
    const ended_program ended = run_program(&no_boxes, nullptr, [&](CDialog& main) {
        soon(main, [&] {
            auto* top = qobject_cast<CDialog*>(QApplication::activeModalWidget());
            about_was_open = top && top->objectName() == QStringLiteral("CAboutDlg");
            ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        });
        main.OnSysCommand(idm_about, 0);  // returns when the About box has closed
        main_shown_again = main.isVisible();
    });
    EXPECT_FALSE(guard.fired);
    EXPECT_TRUE(about_was_open);
    EXPECT_FALSE(main_shown_again);
    EXPECT_EQ(ended.exit_code, 128 + SIGTERM);
}

struct open_window_case {
    const char* name;
    void (*open)(receive_file& d);  // opens a Qt window from the dialog; returns once it closed
};

void PrintTo(const open_window_case& c, std::ostream* os) {
    *os << c.name;
}

class qt_window_open : public testing::TestWithParam<open_window_case> {};

// A message box or a file dialog of Qt's own, open over the receive dialog, is dismissed and
// the program still ends.
TEST_P(qt_window_open, is_dismissed_and_the_program_ends) {
    program_watchdog guard;
    QString seen;
    const ended_program ended = run_program(nullptr, nullptr, [&](CDialog& main) {
        soon(main, [&] {
            auto* d = dynamic_cast<receive_file*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            soon(*d, [&] {
                QWidget* top = QApplication::activeModalWidget();
                seen = top ? QString::fromLatin1(top->metaObject()->className()) : QString();
                ASSERT_EQ(kill(getpid(), SIGTERM), 0);
            });
            GetParam().open(*d);
        });
        QTest::mouseClick(main.GetDlgItem(idc_receive), Qt::LeftButton);
    });
    EXPECT_FALSE(guard.fired);
    EXPECT_TRUE(seen == QStringLiteral("QMessageBox") || seen == QStringLiteral("QFileDialog"))
        << seen.toStdString();
    EXPECT_EQ(ended.exit_code, 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    windows, qt_window_open,
    testing::Values(
        // OK without a file: the run's own message box.
        open_window_case{
            "message_box",
            [](receive_file& d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }},
        open_window_case{"file_dialog", [](receive_file& d) { d.pick_file(); }}),
    [](const testing::TestParamInfo<open_window_case>& info) { return info.param.name; });

// Reads halvik-cli's standard output up to its own-number line.
QString own_number_of(QProcess& cli) {
    const QString prefix = QStringLiteral("твоят номер: ");
    while (cli.waitForReadyRead(10000) || cli.canReadLine()) {
        while (cli.canReadLine()) {
            const QString line = QString::fromUtf8(cli.readLine()).trimmed();
            if (line.startsWith(prefix)) return line.mid(prefix.size());
        }
    }
    return {};
}

void type_number(CDialog& d, int label, int edit, const QString& number) {
    QTest::mouseClick(d.GetDlgItem(label), Qt::LeftButton);
    QTest::keyClicks(d.GetDlgItem(edit), number);
    QTest::keyClick(d.GetDlgItem(edit), Qt::Key_Tab);
}

// Reads the peer's output until a line contains text.
bool wait_for_line(QProcess& cli, const QString& text) {
    while (cli.canReadLine() || cli.waitForReadyRead(10000)) {
        while (cli.canReadLine()) {
            if (QString::fromUtf8(cli.readLine()).contains(text)) return true;
        }
    }
    return false;
}

struct transfer_case {
    const char* name;
    int button;  // on the main window
    bool window_receives;
    int peer_label, peer_edit;
};

void PrintTo(const transfer_case& c, std::ostream* os) {
    *os << c.name;
}

class sigterm_mid_file : public testing::TestWithParam<transfer_case> {};

// The window's run is abandoned like Cancel: at either end, the file being received is deleted
// and the target stays as it was; the program then ends. The peer is stopped mid-file, so that
// the signal meets the run in a wait.
TEST_P(sigterm_mid_file, abandons_the_run_like_cancel_and_ends) {
    const transfer_case& c = GetParam();
    QTemporaryDir source_folder, target_folder;
    const QString source = source_folder.filePath(QStringLiteral("big.bin"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) ASSERT_EQ(file.write(block), block.size());
    }
    const QString target = target_folder.filePath(QStringLiteral("kept.bin"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("as it was");
    }
    file_dialog_script files({c.window_receives ? target : source});
    message_recorder recorder;
    program_watchdog guard;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    int bar_when_signalled = -1;
    bool run_was_going = false;

    const ended_program ended = run_program(&recorder, &files, [&](CDialog& main) {
        soon(main, [&] {
            auto* d = dynamic_cast<transfer_dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->pick_file();
            const QString own = GetWindowText(d->GetDlgItem(idc_own_number));
            if (c.window_receives)
                cli.start(QStringLiteral(HALVIK_CLI_PATH), {QStringLiteral("send"), source});
            else
                cli.start(QStringLiteral(HALVIK_CLI_PATH),
                          {QStringLiteral("receive"), target, QStringLiteral("--verbose")});
            const QString peer = own_number_of(cli);
            ASSERT_FALSE(peer.isEmpty());
            type_number(*d, c.peer_label, c.peer_edit, peer);
            cli.write((own + u'\n').toUtf8());
            // A receiving peer must wait before the window connects; a sending one reads the
            // number once the window waits, written by the pump of the run.
            if (!c.window_receives) {
                ASSERT_TRUE(wait_for_line(cli, QStringLiteral("чакам")));
            }
            auto* bar = qobject_cast<QProgressBar*>(d->GetDlgItem(idc_progress));
            QObject::connect(bar, &QProgressBar::valueChanged, d, [&, d](int value) {
                if (value < 1 || bar_when_signalled >= 0) return;
                bar_when_signalled = value;
                run_was_going = d->running();
                kill(static_cast<pid_t>(cli.processId()), SIGSTOP);
                kill(getpid(), SIGTERM);
            });
            QTest::mouseClick(d->GetDlgItem(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(main.GetDlgItem(c.button), Qt::LeftButton);
    });

    kill(static_cast<pid_t>(cli.processId()), SIGCONT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_FALSE(guard.fired);
    EXPECT_TRUE(run_was_going);
    EXPECT_GE(bar_when_signalled, 1);
    EXPECT_LT(bar_when_signalled, 100);
    EXPECT_EQ(ended.exit_code, 128 + SIGTERM);
    EXPECT_TRUE(recorder.messages.empty());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("as it was"));
    EXPECT_EQ(QDir(target_folder.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.bin")});
}

INSTANTIATE_TEST_SUITE_P(ends, sigterm_mid_file,
                         testing::Values(transfer_case{"receiving_window", idc_receive, true,
                                                       idc_sender_label, idc_sender_number},
                                         transfer_case{"sending_window", idc_send, false,
                                                       idc_recipient_label, idc_recipient_number}),
                         [](const testing::TestParamInfo<transfer_case>& info) {
                             return info.param.name;
                         });

}  // namespace
