// A file dropped on the send window is the file to send, as if chosen with "отвори"; anything
// else is refused (the cursor's "no" sign), and so is everything during a run and on the
// receive window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

#include "ids/resource_ids.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/support/loopback_pair.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// Drags the data onto the control as the desktop does: entering, moving, then the drop, each
// offered to the control and, unless taken, to its parents. True when the window took it.
bool drag_and_drop(QWidget* control, const QMimeData& data) {
    // One position serves the three events, in the control's own coordinates; 3,3 lies just inside
    // its top left corner. The events hold a pointer to the data and do not own it, so the caller
    // must keep it until the call returns.
    const QPointF at(3, 3);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at.toPoint(), enter.possibleActions(), &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
    return drop.isAccepted();
}

// Packs local paths as a file manager does, as a list of file URLs. The paths are not looked up,
// so a file that does not exist can be offered as well.
std::unique_ptr<QMimeData> files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A temporary folder with two regular files and a link to the first, removed with the object.
// Declare it before the dialog, so that the paths stay good while the dialog exists.
class sample_files {
  public:
    sample_files() {
        EXPECT_TRUE(folder_.isValid());
        for (const QString& name : {first(), second()}) {
            QFile file(name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("content");
        }
        EXPECT_TRUE(QFile::link(first(), link()));
    }
    QString first() const { return folder_.filePath(QStringLiteral("отчет.pdf")); }
    QString second() const { return folder_.filePath(QStringLiteral("бележка.txt")); }
    QString link() const { return folder_.filePath(QStringLiteral("връзка.pdf")); }
    QString folder() const { return folder_.path(); }

  private:
    QTemporaryDir folder_;
};

// The data and the expected name are functions because the paths are known only once the test body
// has made its sample_files; the table of cases is built earlier.
struct drop_case {
    const char* name;
    std::function<std::unique_ptr<QMimeData>(const sample_files&)> data;
    bool taken;
    std::function<QString(const sample_files&)> chosen;  // file_name afterwards, if taken
};

void PrintTo(const drop_case& c, std::ostream* os) {
    *os << c.name;
}

class drop_on_send_window : public testing::TestWithParam<drop_case> {};

// The case's data is offered to three targets in one running dialog. A refused drop must leave
// both the member and the label as they were, and neither outcome may bring up a message box.
TEST_P(drop_on_send_window, takes_one_regular_file_only) {
    const sample_files samples;
    const std::unique_ptr<QMimeData> data = GetParam().data(samples);
    send_file d;
    message_recorder no_boxes(d.services());
    run_modal(d, [&] {
        // Wherever it lands: on the window, on a label, on an open edit.
        d.open_number_edit();
        for (QWidget* target : {static_cast<QWidget*>(&d), d.GetDlgItem(idc_file_label),
                                d.GetDlgItem(idc_recipient_number)}) {
            SCOPED_TRACE(target->metaObject()->className());
            // Put back before each target: after an accepted drop the path would still be there,
            // and the name checks below would pass for the next target even if its drop changed
            // nothing.
            d.file_name = u"отвори";
            d.UpdateData(false);
            EXPECT_EQ(drag_and_drop(target, *data), GetParam().taken);
            // chosen is an empty function in the refused cases and calling it would throw, so
            // taken is asked first.
            const QString expected =
                GetParam().taken ? GetParam().chosen(samples) : QStringLiteral("отвори");
            EXPECT_EQ(QString::fromStdU16String(d.file_name), expected);
            EXPECT_EQ(GetWindowText(d.GetDlgItem(idc_file_label)), expected);
        }
        // What the edit held is as it was: a drop is not typed into it.
        EXPECT_EQ(GetWindowText(d.GetDlgItem(idc_recipient_number)), QString());
    });
    EXPECT_TRUE(no_boxes.messages.empty());
}

// The case names become the ends of the test names, such as
// drops/drop_on_send_window.takes_one_regular_file_only/one_file, so they must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    drops, drop_on_send_window,
    testing::Values(
        drop_case{"one_file", [](const sample_files& s) { return files({s.first()}); }, true,
                  [](const sample_files& s) { return s.first(); }},
        drop_case{"a_link_to_a_file", [](const sample_files& s) { return files({s.link()}); }, true,
                  [](const sample_files& s) { return s.link(); }},
        drop_case{"a_folder", [](const sample_files& s) { return files({s.folder()}); }, false, {}},
        drop_case{"two_files",
                  [](const sample_files& s) {
                      return files({s.first(), s.second()});
                  },
                  false,
                  {}},
        drop_case{
            "a_file_that_is_not_there",
            [](const sample_files& s) { return files({s.folder() + QStringLiteral("/нищо.bin")}); },
            false,
            {}},
        drop_case{"a_file_elsewhere",
                  [](const sample_files&) {
                      auto data = std::make_unique<QMimeData>();
                      data->setUrls({QUrl(QStringLiteral("https://example.org/file.pdf"))});
                      return data;
                  },
                  false,
                  {}},
        drop_case{"text",
                  [](const sample_files& s) {
                      // The text is the path of a file that exists, so the refusal is due to the
                      // form of the data and not to the path.
                      auto data = std::make_unique<QMimeData>();
                      data->setText(s.first());
                      return data;
                  },
                  false,
                  {}}),
    [](const testing::TestParamInfo<drop_case>& info) { return info.param.name; });

TEST(drop_on_receive_window, is_refused) {
    const sample_files samples;
    receive_file d;
    message_recorder no_boxes(d.services());
    run_modal(d, [&] {
        d.open_number_edit();
        for (QWidget* target : {static_cast<QWidget*>(&d), d.GetDlgItem(idc_file_label),
                                d.GetDlgItem(idc_sender_number)}) {
            EXPECT_FALSE(drag_and_drop(target, *files({samples.first()})));
            EXPECT_EQ(d.file_name, u"запази");
        }
    });
}

TEST(drop_on_send_window, is_refused_during_a_run) {
    const sample_files samples;
    // A receiver that takes the connection and never acknowledges: the run waits.
    CSocket receiver;
    ASSERT_TRUE(receiver.Create(0));
    // No accept follows: the system completes the connection from the listen queue, so the sender
    // gets through and then waits for an answer.
    ASSERT_EQ(winsock::listen(receiver.handle(), 1), 0);
    send_file d;
    message_recorder recorder(d.services());
    file_dialog_script script(d.services(), {samples.first()});
    // These start at the values that fail the checks at the end, so a callback that did not run
    // cannot pass for a refusal.
    bool taken_during_run = true;
    bool was_running = false;
    QString during_run;
    run_modal(d, [&] {
        QTest::mouseClick(d.GetDlgItem(idc_file_label), Qt::LeftButton);
        d.open_number_edit();
        SetWindowText(d.GetDlgItem(idc_recipient_number),
                      QStringLiteral("127.0.0.1:%1").arg(local_port(receiver)));
        d.close_number_edit();
        // Queued before the click on OK, which comes back only after the run; queued later, it
        // would miss the run.
        soon(d, [&] {
            was_running = d.running();
            taken_during_run = drag_and_drop(&d, *files({samples.second()}));
            during_run = QString::fromStdU16String(d.file_name);
            // Ends the wait that the silent receiver would prolong. It comes last, after the state
            // during the run has been noted.
            d.socket()->CancelBlockingCall();
        });
        QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);  // returns when the run ends
        // After the run, a drop is taken again.
        EXPECT_TRUE(drag_and_drop(&d, *files({samples.second()})));
        EXPECT_EQ(QString::fromStdU16String(d.file_name), samples.second());
    });
    EXPECT_TRUE(was_running);
    EXPECT_FALSE(taken_during_run);
    EXPECT_EQ(during_run, samples.first());
}

}  // namespace
