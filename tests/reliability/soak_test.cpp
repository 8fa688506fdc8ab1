// Hundreds of transfers in a row through the same real dialog, offscreen, OK clicked each
// time; the other side is a session on a thread of its own. Every run renews the dialog's
// socket. Descriptors must come back to the same count and memory must stay flat; the
// figures are printed for the record.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ids/resource_ids.h"
#include "reliability_support.h"
#include "sessions/send_session.h"
#include "tests/ui/own_name_lookups_settled.h"
#include "tests/ui/run_modal.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows there by
// design; LeakSanitizer checks the same property exactly in that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_memory_meaningful = false;
#else
constexpr bool resident_memory_meaningful = true;
#endif

class application : public testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Qt paints with the help of its global thread pool, whose threads start as it sees
        // fit, each with an event counter descriptor of its own; one thread keeps that number
        // fixed, so that every descriptor can be compared.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "soak";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const app =
    testing::AddGlobalTestEnvironment(new application);

void click_ok(CDialog& dialog) {
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->click();
}

class dialog_soak : public testing::TestWithParam<session_role> {};

TEST_P(dialog_soak, hundreds_of_transfers_keep_descriptors_and_memory_flat) {
    constexpr int transfers = 200;
    constexpr int warm_up = 20;  // allocator pools, name-service modules, Qt's caches
    constexpr std::size_t memory_slack_kib = 2048;
    const bool receiving = GetParam() == session_role::receive;

    scratch_folder scratch;
    const auto source = scratch.path() / "source.bin";
    const auto target = scratch.path() / "received.bin";
    std::vector<QString> shown;
    receive_file receive_dialog;
    send_file send_dialog;
    transfer_dialog& dialog =
        receiving ? static_cast<transfer_dialog&>(receive_dialog) : send_dialog;
    dialog.services().message_box = [&](QWidget*, const QString&, const QString& text) {
        shown.push_back(text);
    };
    test_view other;
    other.file_name() = widen((receiving ? source : target).string());

    std::size_t descriptors = 0, descriptors_after = 0;
    std::size_t resident = 0, resident_after = 0;
    run_modal(dialog, [&] {
        for (int i = 0; i < transfers; ++i) {
            if (i == warm_up) {
                wait_for_own_name_lookups();
                descriptors = open_descriptors();
                resident = resident_kib();
            }
            const bytes content = pattern_bytes(static_cast<std::size_t>((i * 1237) % 9000),
                                                static_cast<unsigned>(i));
            write_bytes(source, content);
            std::thread sender;
            std::unique_ptr<background_receive> receiver;
            if (receiving) {
                receive_dialog.file_name = widen(target.string());
                receive_dialog.sender_number = other.own_number();
                other.peer_number() = receive_dialog.own_number;
                receive_dialog.UpdateData(false);
                // Fires in the run's pump, so once the dialog waits for its sender.
                QTimer::singleShot(0, &dialog,
                                   [&] { sender = std::thread([&] { run_send(other); }); });
            } else {
                send_dialog.file_name = widen(source.string());
                other.peer_number() = send_dialog.own_number;
                send_dialog.recipient_number = other.own_number();
                send_dialog.UpdateData(false);
                receiver = std::make_unique<background_receive>(other);
            }
            click_ok(dialog);
            if (sender.joinable()) sender.join();
            receiver.reset();
            ASSERT_TRUE(shown.empty()) << "transfer " << i << ": " << shown.front().toStdString();
            ASSERT_TRUE(other.messages.empty()) << "transfer " << i;
            ASSERT_EQ(read_bytes(target), content) << "transfer " << i;
        }
        wait_for_own_name_lookups();
        descriptors_after = open_descriptors();
        resident_after = resident_kib();
        dialog.OnCancel();
    });

    std::printf(
        "soak through the %s dialog: %d transfers; descriptors %zu -> %zu; resident %zu -> "
        "%zu KiB; peak %zu KiB\n",
        receiving ? "receive" : "send", transfers, descriptors, descriptors_after, resident,
        resident_after, peak_resident_kib());
    EXPECT_EQ(other.renewals, transfers);
    EXPECT_EQ(descriptors_after, descriptors);
    if (resident_memory_meaningful) {
        EXPECT_LE(resident_after, resident + memory_slack_kib);
    }
}

INSTANTIATE_TEST_SUITE_P(sides, dialog_soak,
                         testing::Values(session_role::receive, session_role::send),
                         [](const auto& info) {
                             return info.param == session_role::receive ? "receive_dialog"
                                                                        : "send_dialog";
                         });

}  // namespace
