// The desktop's own message box and file dialogs, which a window's services hold by default:
// what the user is shown, and that the file dialogs neither ask before overwriting nor insist
// that the file exist.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "winkit/file_dialog.h"
#include "winkit/message_box.h"

namespace {

// Closes whatever modal window is left open after a while, so that a fault fails the test
// rather than hanging it.
class modal_watchdog {
  public:
    // A modal call runs its own event loop, so this timer can fire while the test is still blocked
    // inside the call. After 20 seconds it closes the open window, the call returns and the test
    // goes on to its checks.
    modal_watchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            fired = true;
            // Modal windows can be stacked, such as a question over the file dialog that asked it.
            // Closing the top one makes the next active, so the loop goes on until none is left.
            while (QWidget* open = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(open))
                    dialog->done(QDialog::Rejected);
                else
                    open->close();
            }
        });
        timer_.start(20000);
    }
    bool fired = false;

  private:
    QTimer timer_;
};

TEST(message_box, shows_caption_and_text_with_no_icon_and_only_ok) {
    QWidget owner;
    // Starts as something other than the expected NoIcon, so the check below fails if the lambda
    // never reads the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    QString caption, text;
    QWidget* parent = nullptr;
    modal_watchdog guard;
    // Must be queued before the blocking call below. It runs inside the box's event loop, and
    // copies what it reads to locals that are checked once the call has returned.
    QTimer::singleShot(0, &owner, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        buttons = box->standardButtons();
        caption = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    show_qt_message_box(&owner, QStringLiteral("грешка"), QStringLiteral("трябва да избереш файл"));
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(caption, QStringLiteral("грешка"));
    EXPECT_EQ(text, QStringLiteral("трябва да избереш файл"));
    EXPECT_EQ(parent, &owner);
}

struct file_case {
    const char* name;
    file_dialog_kind kind;
    bool file_exists;
};

void PrintTo(const file_case& c, std::ostream* os) {
    *os << c.name;
}

class default_file_dialog : public testing::TestWithParam<file_case> {};

TEST_P(default_file_dialog, takes_the_name_without_asking) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("файл.bin"));
    // The file is closed at the end of this block, so an empty file is on disk before the dialog
    // opens.
    if (GetParam().file_exists) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QObject context;
    // Starts true so that only a lambda that found the dialog can make it false.
    bool had_owner = true;
    modal_watchdog guard;
    QTimer::singleShot(0, &context, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        had_owner = dialog->parentWidget() != nullptr;
        dialog->selectFile(path);
        // QFileDialog declares accept protected, so it is invoked by name. The call is direct in
        // the same thread: a question asked here would block until the watchdog closes it and sets
        // fired.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<QString> chosen = run_qt_file_dialog(GetParam().kind);
    EXPECT_FALSE(guard.fired);  // no question asked on the way
    EXPECT_FALSE(had_owner);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, path);
}

// Each pair is one to which a stock dialog objects: saving to a name that is taken, and opening
// one that is missing. The names become part of the test names, so they keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    kinds, default_file_dialog,
    testing::Values(file_case{"save_over_an_existing_file", file_dialog_kind::save, true},
                    file_case{"open_a_name_that_does_not_exist", file_dialog_kind::open, false}),
    [](const testing::TestParamInfo<file_case>& info) { return info.param.name; });

TEST(default_file_dialog, cancel_gives_nothing) {
    QObject context;
    modal_watchdog guard;
    QTimer::singleShot(0, &context, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(run_qt_file_dialog(file_dialog_kind::open));
    EXPECT_FALSE(guard.fired);
}

}  // namespace
