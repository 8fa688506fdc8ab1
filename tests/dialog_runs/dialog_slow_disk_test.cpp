// Cancel and Esc while a chunk's flush waits for a slow disk: the reception ends at once, its
// new file with it, and the dialog closes, while the disk still has the flush to do.
#include <gtest/gtest.h>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "ids/resource_ids.h"
#include "platform/file_flusher.h"
#include "tests/dialog_runs/dialog_driving.h"
#include "tests/sessions/loopback.h"
#include "tests/support/held_disk.h"
#include "tests/support/loopback_up.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wire_bytes.h"
#include "tests/ui/run_modal.h"
#include "ui/receive_file.h"

namespace {

using steady = std::chrono::steady_clock;

struct cancel_way {
    const char* name;
    void (*cancel)(CDialog&);
};

void PrintTo(const cancel_way& way, std::ostream* out) {
    *out << way.name;
}

std::vector<std::string> names_on(const std::filesystem::path& disk) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) {
        const std::string name = entry.path().filename().string();
        if (name != "lost+found") names.push_back(name);
    }
    return names;
}

class dialog_on_a_slow_disk : public testing::TestWithParam<cancel_way> {
  protected:
    void SetUp() override {
        bring_loopback_up_if_isolated();
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
    }
};

TEST_P(dialog_on_a_slow_disk, cancel_during_a_flush_ends_the_run_before_the_flush_returns) {
    temp_folder folder;
    held_disk disk(folder.path());
    ASSERT_TRUE(disk.ready()) << "needs loop devices, mkfs.ext4 and a mount namespace";
    const auto target = disk.path() / "target";
    const auto old = pattern_bytes(300, 7);
    write_bytes(target, old);

    receive_file dialog;
    message_recorder messages(dialog);
    raw_peer sender;
    std::thread script;
    bool ended_while_the_flush_waits = false;
    // Should the run stay in the flush, the disk goes on after a while, and the test fails.
    const release_at_deadline guard(disk, std::chrono::seconds(30));
    run_modal(dialog, [&] {
        choose_file(dialog, QString::fromStdString(target.string()));
        type_peer_number(dialog, idc_sender_label, idc_sender_number,
                         QString::fromStdU16String(sender.number()));
        const unsigned port = own_number(dialog).section(':', -1).toUInt();
        QTimer::singleShot(0, &dialog, [&, port] {
            disk.hold();
            script = std::thread([&, port] {
                ASSERT_TRUE(sender.connect(port));
                sender.send(expected_header(20000));
                sender.receive(1);
                // Acknowledged before it is written; its flush then waits for the disk.
                sender.send(pattern_bytes(4096));
                sender.receive(1);
                const auto deadline = steady::now() + std::chrono::seconds(30);
                while (!disk.flush_waiting() && steady::now() < deadline) std::this_thread::yield();
                ASSERT_TRUE(disk.flush_waiting());
                QMetaObject::invokeMethod(
                    &dialog, [&dialog] { GetParam().cancel(dialog); }, Qt::QueuedConnection);
                EXPECT_TRUE(sender.closed_by_other_side());
            });
        });
        click_control(dialog, IDOK);
        script.join();
        // The run is over, and the disk still has the flush it was given to do.
        ended_while_the_flush_waits = given_up_flush_pending();
        EXPECT_EQ(names_on(disk.path()), std::vector<std::string>{"target"});
    });
    EXPECT_TRUE(ended_while_the_flush_waits);
    EXPECT_FALSE(guard.passed());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
    disk.release();
    EXPECT_EQ(read_bytes(target), old);
}

INSTANTIATE_TEST_SUITE_P(
    ways, dialog_on_a_slow_disk,
    testing::Values(cancel_way{"cancel_button", [](CDialog& d) { click_control(d, IDCANCEL); }},
                    cancel_way{"escape", [](CDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }}),
    [](const testing::TestParamInfo<cancel_way>& info) { return std::string(info.param.name); });

}  // namespace
