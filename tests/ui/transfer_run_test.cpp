// What happens around one run of OK: while it waits, input does not reach the dialog, the
// three ways of closing it end the wait and close it once the run is over, and the message
// boxes of the run still take the user's clicks.
#include <gtest/gtest.h>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/peer_number.h"
#include "ids/resource_ids.h"
#include "platform/socket.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/run_input_filter.h"

namespace {

void click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton);
}

// Types a peer number into a dialog through its click-to-edit pair.
void enter_number(CDialog& d, int label, int edit, const QString& number) {
    click(d.GetDlgItem(label));
    click(d.GetDlgItem(edit));
    QTest::keyClicks(d.GetDlgItem(edit), number);
    QTest::keyClick(d.GetDlgItem(edit), Qt::Key_Tab);
}

// Should the run not end, this ends its wait after a while, so that a fault fails the test
// instead of hanging it.
class watchdog {
  public:
    explicit watchdog(std::function<void()> rescue) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, rescue = std::move(rescue)] {
            fired = true;
            rescue();
        });
        timer_.start(20000);
    }
    bool fired = false;

  private:
    QTimer timer_;
};

using close_way = void (*)(CDialog&);

struct cancel_case {
    const char* name;
    close_way close_it;
};

void PrintTo(const cancel_case& c, std::ostream* os) {
    *os << c.name;
}

class cancel_during_run : public testing::TestWithParam<cancel_case> {};

TEST_P(cancel_during_run, ends_the_wait_then_closes) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("received.bin"));
    receive_file d;
    file_dialog_script files(d.services(), {target});
    message_recorder recorder(d.services());
    bool running_after_cancel = false;
    bool open_after_cancel = false;
    bool socket_after_cancel = false;
    bool ok_enabled_in_run = true;
    watchdog guard([&] {
        if (d.socket()) d.socket()->CancelBlockingCall();
    });

    const int result = run_modal(d, [&] {
        click(d.GetDlgItem(idc_file_label));
        enter_number(d, idc_sender_label, idc_sender_number, QStringLiteral("127.0.0.1:9"));
        soon(d, [&] {
            ok_enabled_in_run = d.GetDlgItem(IDOK)->isEnabled();
            GetParam().close_it(d);
            running_after_cancel = d.running();
            open_after_cancel = d.isVisible();
            socket_after_cancel = d.socket() != nullptr;
        });
        click(d.GetDlgItem(IDOK));  // returns when the run has ended
    });

    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(ok_enabled_in_run);
    EXPECT_TRUE(running_after_cancel);
    EXPECT_TRUE(open_after_cancel);    // closed only once the run is over
    EXPECT_TRUE(socket_after_cancel);  // which still uses the socket
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(d.socket(), nullptr);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(recorder.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ways, cancel_during_run,
    testing::Values(cancel_case{"cancel_button", [](CDialog& d) { click(d.GetDlgItem(IDCANCEL)); }},
                    cancel_case{"escape", [](CDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
                    cancel_case{"close_box", [](CDialog& d) { d.close(); }}),
    [](const testing::TestParamInfo<cancel_case>& info) { return info.param.name; });

TEST(run, a_message_box_of_the_run_takes_clicks) {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.bin"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
    }
    // A bound socket that does not listen: connecting to it is refused.
    CSocket closed_port;
    ASSERT_TRUE(closed_port.Create(0));
    socket_end end;
    ASSERT_TRUE(local_number(closed_port, end));

    send_file d;
    file_dialog_script files(d.services(), {source});
    std::vector<QString> shown;
    bool box_closed_by_click = false;
    d.services().message_box = [&](QWidget* owner, const QString& caption, const QString& text) {
        shown.push_back(text);
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
        watchdog guard([&] { box.done(0); });
        soon(box, [&] { click(box.button(QMessageBox::Ok)); });
        box.exec();
        box_closed_by_click = !guard.fired;
    };

    run_modal(d, [&] {
        click(d.GetDlgItem(idc_file_label));
        enter_number(d, idc_recipient_label, idc_recipient_number,
                     QStringLiteral("127.0.0.1:%1").arg(end.port));
        click(d.GetDlgItem(IDOK));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        // The focus is back on OK, so that Enter sends again rather than cancels.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        // A fresh socket after the attempt, and its number on show.
        socket_end renewed;
        ASSERT_TRUE(d.socket() && local_number(*d.socket(), renewed));
        EXPECT_EQ(d.own_number, format_peer_number(renewed));
    });

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("опитът за свързване беше отхвърлен"));
    EXPECT_TRUE(box_closed_by_click);
}

// The filter on its own, over an open dialog.
TEST(run_input_filter, drops_input_and_reports_the_ways_of_closing) {
    receive_file d;
    file_dialog_script files(d.services(), {});
    int cancels = 0;
    run_modal(d, [&] {
        auto* edit = d.GetDlgItem(idc_sender_number);
        click(d.GetDlgItem(idc_sender_label));
        click(edit);
        {
            const run_input_filter filter(d, *d.GetDlgItem(IDCANCEL), [&] { ++cancels; });
            QTest::keyClicks(edit, QStringLiteral("12"));
            click(d.GetDlgItem(idc_file_label));
            EXPECT_EQ(cancels, 0);
            click(d.GetDlgItem(IDCANCEL));
            EXPECT_EQ(cancels, 1);
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_EQ(cancels, 2);
            d.close();
            EXPECT_EQ(cancels, 3);
            EXPECT_TRUE(d.isVisible());

            // A modal window other than the dialog gets its input.
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("x"), QStringLiteral("y"),
                            QMessageBox::Ok, &d);
            bool clicked = false;
            soon(box, [&] {
                click(box.button(QMessageBox::Ok));
                clicked = !box.isVisible();
                if (box.isVisible()) box.done(0);
            });
            box.exec();
            EXPECT_TRUE(clicked);
        }
        EXPECT_EQ(GetWindowText(edit), QString());
        QTest::keyClicks(edit, QStringLiteral("12"));
        EXPECT_EQ(GetWindowText(edit), QStringLiteral("12"));
    });
    EXPECT_EQ(cancels, 3);
    EXPECT_TRUE(files.asked.empty());
}

}  // namespace
