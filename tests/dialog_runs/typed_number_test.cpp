// What the real dialogs make of the number typed into them, offscreen, the other side on a
// thread of its own over loopback: white space around a pasted number is no part of it, and a
// receive window that turns a connection away shows it in its title. Runs in a network
// namespace of its own, where the own numbers the dialogs show name loopback.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRect>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/text.h"
#include "ids/resource_ids.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "tests/sessions/session_fixture.h"
#include "tests/ui/run_modal.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/dialog.h"

namespace {

QString q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

class typed_numbers : public session_test {
  protected:
    void SetUp() override {
        session_test::SetUp();
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
        write_bytes(folder.path() / "source", content);
    }
    const bytes content = pattern_bytes(2 * 4096 + 3, 9);
};

// Clicks the peer-number label, pastes text into the edit that appears and leaves it.
void paste_peer_number(CDialog& dialog, int label, int edit, const QString& text) {
    click_control(dialog, label);
    auto* line = qobject_cast<QLineEdit*>(dialog.GetDlgItem(edit));
    line->setFocus(Qt::MouseFocusReason);
    line->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Tab);
}

// A number as it comes when pasted from a message or a web page, or typed with a space.
struct padded_case {
    const char* name;
    bool receiving;  // into a receive window; else into a send window
    bool pasted;     // else typed key by key
    std::u16string before;
    std::u16string after;
};

void PrintTo(const padded_case& c, std::ostream* os) {
    *os << c.name;
}

class padded_number : public typed_numbers, public testing::WithParamInterface<padded_case> {};

TEST_P(padded_number, reaches_the_other_side_as_if_typed_bare) {
    const padded_case& c = GetParam();
    std::unique_ptr<CDialog> dialog;
    if (c.receiving)
        dialog = std::make_unique<receive_file>();
    else
        dialog = std::make_unique<send_file>();
    message_recorder messages(*dialog);
    recording_view other(c.receiving ? folder.file("source") : target(), u"");
    const int label = c.receiving ? idc_sender_label : idc_recipient_label;
    const int edit = c.receiving ? idc_sender_number : idc_recipient_number;
    std::unique_ptr<side_thread> peer;
    run_modal(*dialog, [&] {
        other.peer_number() = own_number(*dialog).toStdU16String();
        choose_file(*dialog, q(c.receiving ? target() : folder.file("source")));
        const QString number = q(c.before + other.own_number() + c.after);
        if (c.pasted)
            paste_peer_number(*dialog, label, edit, number);
        else
            type_peer_number(*dialog, label, edit, number);
        ASSERT_EQ(GetWindowText(dialog->GetDlgItem(label)), number);
        if (c.receiving) {
            // Once the receiver waits: timers fire only in its pump.
            QTimer::singleShot(0, dialog.get(), [&] {
                peer = std::make_unique<side_thread>([&] { run_send(other); });
            });
        } else {
            peer = std::make_unique<side_thread>([&] { run_receive(other); });
            peer->ready();
        }
        click_control(*dialog, IDOK);
        peer->join();
        EXPECT_TRUE(messages.shown.empty()) << messages.texts().front().toStdString();
        EXPECT_TRUE(other.messages.empty()) << testing::PrintToString(other.messages);
        click_control(*dialog, IDCANCEL);
    });
    EXPECT_EQ(read_bytes(folder.path() / "target"), content);
}

INSTANTIATE_TEST_SUITE_P(
    pasted, padded_number,
    testing::Values(padded_case{"receive_typed_spaces", true, false, u"  ", u" "},
                    padded_case{"receive_pasted_tabs", true, true, u"\t", u"\t"},
                    padded_case{"receive_pasted_no_break_spaces", true, true, u"\u00a0", u"\u00a0"},
                    padded_case{"receive_pasted_ideographic_space", true, true, u"", u"\u3000"},
                    padded_case{"send_typed_spaces", false, false, u" ", u"  "},
                    padded_case{"send_pasted_tab_and_space", false, true, u"\t ", u" "},
                    padded_case{"send_pasted_no_break_space", false, true, u"\u00a0", u""},
                    padded_case{"send_pasted_thin_space", false, true, u"", u"\u2009"}),
    [](const testing::TestParamInfo<padded_case>& info) { return std::string(info.param.name); });

std::map<int, QRect> control_geometry(CDialog& dialog) {
    std::map<int, QRect> places;
    for (int id : {IDOK, IDCANCEL, idc_progress, idc_sender_number, idc_sender_label,
                   idc_file_label, idc_own_number, idc_own_label})
        places[id] = dialog.GetDlgItem(id)->geometry();
    return places;
}

// The connection turned away is in the title, where it is seen at once; nothing in the window
// moves, and the title is the window's own again once the run has ended.
TEST_F(typed_numbers, a_receive_window_shows_the_connection_it_turned_away_in_its_title) {
    receive_file dialog;
    message_recorder messages(dialog);
    raw_peer stray;
    recording_view sending(folder.file("source"), u"");
    std::unique_ptr<side_thread> sender;
    const QString turned_away =
        q(u"приеми файл — отхвърлена връзка от " +
          (loopback_host() == u"127.0.0.1" ? dotted_loopback_number(stray.port())
                                           : loopback_number(stray.port()) + u" (" +
                                                 dotted_loopback_number(stray.port()) + u")"));
    std::map<int, QRect> before, while_shown;
    QSize size_before, size_while_shown;
    QString title_after_the_stray;
    run_modal(dialog, [&] {
        const unsigned port = own_number(dialog).section(':', -1).toUInt();
        sending.peer_number() = own_number(dialog).toStdU16String();
        choose_file(dialog, q(target()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number,
                         q(dotted_loopback_number(sending.own_port())));
        before = control_geometry(dialog);
        size_before = dialog.size();
        // The stray once the window waits; the sender once the stray's name is in the title.
        QObject::connect(&dialog, &QWidget::windowTitleChanged, &dialog, [&](const QString& title) {
            if (title != turned_away || sender) return;
            title_after_the_stray = title;
            while_shown = control_geometry(dialog);
            size_while_shown = dialog.size();
            sender = std::make_unique<side_thread>([&] { run_send(sending); });
        });
        std::thread stray_side;
        QTimer::singleShot(0, &dialog, [&] {
            stray_side = std::thread([&stray, port] { EXPECT_TRUE(stray.connect(port)); });
        });
        click_control(dialog, IDOK);
        stray_side.join();
        ASSERT_TRUE(sender);
        sender->join();
        EXPECT_EQ(dialog.windowTitle(), "приеми файл");
        click_control(dialog, IDCANCEL);
    });
    EXPECT_EQ(title_after_the_stray, turned_away);
    EXPECT_EQ(while_shown, before);
    EXPECT_EQ(size_while_shown, size_before);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(sending.messages.empty());
    EXPECT_EQ(read_bytes(folder.path() / "target"), content);
}

}  // namespace
