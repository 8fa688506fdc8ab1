// The settings the windows cannot use are told at start: one real message box, before the
// main window opens, with a line for each setting that names it and the value used instead.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/keystream.h"
#include "ui/halvik_app.h"
#include "winkit/dialog.h"

namespace {

// Holds copies taken while the box is open, because the checks run after InitInstance has returned
// and the box has closed by then. owner is only compared with null afterwards, never followed.
struct box_seen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    bool main_window_was_open = false;
};

// Answers what the start shows, from inside its modal loops: a message box is read and
// closed with OK, the main window is closed once it has opened.
class start_watch {
  public:
    start_watch() {
        // An interval of 0 makes the timer fire whenever the running event loop gets round to it.
        // Modal windows run their own nested loop, so look() is still called while InitInstance is
        // blocked in one.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start();
    }

    std::vector<box_seen> boxes;
    bool main_window_opened = false;

  private:
    // Handles one window per tick. With no modal window open, the casts of a null pointer give
    // null and the tick does nothing.
    void look() {
        QWidget* open = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(open)) {
            // Everything is read before the click below, which closes the box. main_window_opened
            // is copied at this moment, so a box that came after the main window would carry true.
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                             box->parentWidget(), main_window_opened});
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (auto* main = qobject_cast<CDialog*>(open);
                   main && main->objectName() == QStringLiteral("CHalvikDlg")) {
            // Later boxes will see this flag. Closing the window then lets the blocked
            // InitInstance return to the test.
            main_window_opened = true;
            main->OnCancel();
        }
    }

    QTimer timer_;
};

struct warning_case {
    const char* name;
    // Null leaves the file out altogether, which is a different case from a file without the
    // settings in question.
    const char* settings;  // the program's settings file; null: none
    const char* box_text;  // null: no box
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the bytes
// of the struct.
void PrintTo(const warning_case& c, std::ostream* os) {
    *os << c.name;
}

class start_warnings : public testing::TestWithParam<warning_case> {
  protected:
    // The environment belongs to the whole process, so a changed value would reach the tests that
    // run later. A variable that was unset comes back empty, which the XDG rules treat the same
    // way.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_home_before_); }

    QTemporaryDir config_home_;
    // Read when the fixture is constructed, before the test body puts its own folder into the
    // variable.
    const QByteArray config_home_before_ = qgetenv("XDG_CONFIG_HOME");
};

TEST_P(start_warnings, name_each_unusable_setting_once_before_the_main_window) {
    const std::filesystem::path folder = std::filesystem::path(config_home_.path().toStdString()) /
                                         "Local AppWizard-Generated Applications";
    if (GetParam().settings) {
        std::filesystem::create_directories(folder);
        // The stream is a temporary that ends with this statement, so the text is flushed and
        // closed before the program starts.
        std::ofstream(folder / "halvik.conf", std::ios::binary) << GetParam().settings;
    }
    qputenv("XDG_CONFIG_HOME", config_home_.path().toUtf8());

    // Declared before app, so they outlive it: Qt keeps referring to the arguments for as long as
    // the application object lives.
    int argc = 1;
    char name[] = "halvik";
    char* argv[] = {name, nullptr};
    CHalvikApp app(argc, argv);
    // Comes after app, because the timer needs the application's event handling, and before
    // InitInstance, which does not return until its windows have been answered.
    start_watch watch;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);

    EXPECT_TRUE(watch.main_window_opened);
    // Checked for every case, with or without a box: none of these settings files moves the start
    // value from its default.
    EXPECT_EQ(start_value_in_force(), default_start_value());
    if (!GetParam().box_text) {
        EXPECT_TRUE(watch.boxes.empty());
        return;
    }
    // Stops the test here on any other count, so that boxes[0] is not read from an empty vector.
    ASSERT_EQ(watch.boxes.size(), 1u);
    const box_seen& box = watch.boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("внимание"));
    EXPECT_EQ(box.text, QString::fromUtf8(GetParam().box_text));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(box.main_window_was_open);
}

// The valid values are 64 and false, and both pass without a box. For chunks_in_flight, 5000 and 0
// are refused as well as text. QSettings splits "false,true" at the comma into a list, which is no
// bool. A key under [General] has no section prefix, so "transfer/chunks_in_flight" there and
// chunks_in_flight under [transfer] are one setting given twice. Two bad settings share one box,
// their lines parted by a single newline with none at the end.
INSTANTIATE_TEST_SUITE_P(
    settings, start_warnings,
    testing::Values(
        warning_case{"none", nullptr, nullptr},
        warning_case{"valid", "[transfer]\nchunks_in_flight=64\nflush_each_chunk=false\n", nullptr},
        warning_case{"other_sections_only", "[window]\nx=1\n", nullptr},
        warning_case{"not_a_number", "[transfer]\nchunks_in_flight=abc\n",
                     "настройката transfer/chunks_in_flight е невалидна; важи стойността 1"},
        warning_case{"too_many_in_flight", "[transfer]\nchunks_in_flight=5000\n",
                     "настройката transfer/chunks_in_flight е невалидна; важи стойността 1"},
        warning_case{"not_a_bool", "[transfer]\nflush_each_chunk=maybe\n",
                     "настройката transfer/flush_each_chunk е невалидна; важи стойността true"},
        warning_case{"a_list", "[transfer]\nflush_each_chunk=false,true\n",
                     "настройката transfer/flush_each_chunk е невалидна; важи стойността true"},
        // Qt finds the one or the other depending on what it read before.
        warning_case{"in_two_sections",
                     "[General]\ntransfer/chunks_in_flight=16\n[transfer]\nchunks_in_flight=8\n",
                     "настройката transfer/chunks_in_flight е невалидна; важи стойността 1"},
        warning_case{"port_below_1024", "[transfer]\nport=80\n",
                     "настройката transfer/port е невалидна; важи стойността 0"},
        warning_case{"wait_not_a_number", "[transfer]\nconnect_wait_seconds=soon\n",
                     "настройката transfer/connect_wait_seconds е невалидна; важи стойността 0"},
        warning_case{"keyboard_not_a_bool", "[window]\nkeyboard=maybe\n",
                     "настройката window/keyboard е невалидна; важи стойността false"},
        warning_case{"both_in_one_box", "[transfer]\nflush_each_chunk=maybe\nchunks_in_flight=0\n",
                     "настройката transfer/flush_each_chunk е невалидна; важи стойността true\n"
                     "настройката transfer/chunks_in_flight е невалидна; важи стойността 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
