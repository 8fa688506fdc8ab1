// The send dialog against its own number, and what the own-number control offers besides the
// number; offscreen, in a network namespace of its own.
#include <gtest/gtest.h>
#include <QTest>

#include "core/peer_number.h"
#include "ids/resource_ids.h"
#include "platform/socket.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "tests/sessions/session_fixture.h"
#include "tests/ui/run_modal.h"
#include "ui/send_file.h"

namespace {

class dialog_numbers : public session_test {
  protected:
    void SetUp() override {
        session_test::SetUp();
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
    }
};

// The own number is made for copying; pasted into the recipient's field it reaches the
// dialog's own socket, which must end as a refused connection, not as a success.
TEST_F(dialog_numbers, sending_to_its_own_number_is_refused_and_renews_the_number) {
    write_bytes(folder.path() / "source", pattern_bytes(5000));
    send_file dialog;
    message_recorder messages(dialog);
    run_modal(dialog, [&] {
        const QString first_number = own_number(dialog);
        choose_file(dialog, QString::fromStdU16String(folder.file("source")));
        type_peer_number(dialog, idc_recipient_label, idc_recipient_number, first_number);
        click_control(dialog, IDOK);
        EXPECT_EQ(messages.texts(), std::vector<QString>{"опитът за свързване беше отхвърлен"});
        EXPECT_NE(own_number(dialog), first_number);
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        click_control(dialog, IDCANCEL);
    });
}

// The number is the dotted address; the name form, where the name service has one, is the
// control's tooltip.
TEST_F(dialog_numbers, own_number_is_dotted_with_the_name_form_as_its_tooltip) {
    send_file dialog;
    run_modal(dialog, [&] {
        const QString shown = own_number(dialog);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("127.0.0.1:"))) << shown.toStdString();
        socket_end named;
        ASSERT_TRUE(dialog.socket() && local_name(*dialog.socket(), named));
        const QString name_form = QString::fromStdU16String(format_peer_number(named));
        // The name is looked up off the dialog's thread; the tooltip follows once it is known.
        // The label's tooltip ends with what a click on it does.
        QWidget* label = dialog.GetDlgItem(idc_own_label);
        QWidget* edit = dialog.GetDlgItem(idc_own_number);
        const QString hint = QStringLiteral("щракни, за да маркираш и копираш номера си");
        if (name_form != shown) {
            const QString expected = QStringLiteral("по име: ") + name_form;
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return label->toolTip() == expected + u'\n' + hint; }, 20000))
                << label->toolTip().toStdString();
            EXPECT_EQ(edit->toolTip(), expected);
        } else {
            EXPECT_EQ(label->toolTip(), hint);
            EXPECT_TRUE(edit->toolTip().isEmpty()) << edit->toolTip().toStdString();
        }
        click_control(dialog, IDCANCEL);
    });
}

}  // namespace
