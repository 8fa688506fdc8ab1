// What one run of OK does to the real dialogs, offscreen, step by step, for every order an
// exit can take. The start disables OK, folds the open number edit back with the typed number
// in its label and disables the three labels; the end enables them again in a fixed order;
// between the two each exit has its own order of message, new own number and bar put back.
// Runs in a network namespace of its own, where the own numbers the dialogs show name
// loopback; the other side runs on a thread of its own over loopback.
#include <gtest/gtest.h>
#include <QEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ids/resource_ids.h"
#include "platform/socket.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/sessions/session_fixture.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

// What a run did to a dialog, in order: "enable <id> <0|1>" and "show <id> <0|1>" as a
// control changes, "update <1|0>" for UpdateData(TRUE) and UpdateData(FALSE), "renew" for
// renew_socket, "pos <n>" as the bar moves, "message <text>" for a message box.
struct run_record {
    std::vector<std::string> events;
    bool recording = false;

    void note(std::string event) {
        if (recording) events.push_back(std::move(event));
    }
};

// Writes down each change of the dialog's controls, all of them, and each move of its bar.
class control_watch final : public QObject {
  public:
    control_watch(CDialog& dialog, run_record& record) : record_(record) {
        for (const auto& [id, control] : dialog.controls()) {
            ids_[control] = id;
            control->installEventFilter(this);
        }
        connect(qobject_cast<QProgressBar*>(dialog.GetDlgItem(idc_progress)),
                &QProgressBar::valueChanged, this,
                [this](int value) { record_.note("pos " + std::to_string(value)); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto id = ids_.find(watched);
        if (id == ids_.end()) return false;
        const std::string control = " " + std::to_string(id->second);
        switch (event->type()) {
            case QEvent::EnabledChange:
                record_.note("enable" + control +
                             (static_cast<QWidget*>(watched)->isEnabled() ? " 1" : " 0"));
                break;
            case QEvent::ShowToParent:
                record_.note("show" + control + " 1");
                break;
            case QEvent::HideToParent:
                record_.note("show" + control + " 0");
                break;
            default:
                break;
        }
        return false;
    }

  private:
    run_record& record_;
    std::map<QObject*, int> ids_;
};

// The real dialog, which also writes down its UpdateData passes and its renewals among the
// changes of its controls.
template <class dialog>
class recorded_dialog final : public dialog {
  public:
    void renew_socket() override {
        record.note("renew");
        dialog::renew_socket();
    }

    run_record record;

  protected:
    void DoDataExchange(CDataExchange& dx) override {
        record.note(dx.m_bSaveAndValidate ? "update 1" : "update 0");
        dialog::DoDataExchange(dx);
    }

  private:
    control_watch watch_{*this, record};
};

struct receive_traits {
    using dialog = recorded_dialog<receive_file>;
    static constexpr int edit = idc_sender_number;
    static constexpr int label = idc_sender_label;
    static std::u16string& label_member(dialog& d) { return d.sender_label; }
};

struct send_traits {
    using dialog = recorded_dialog<send_file>;
    static constexpr int edit = idc_recipient_number;
    static constexpr int label = idc_recipient_label;
    static std::u16string& label_member(dialog& d) { return d.recipient_label; }
};

// The steps of a run as the dialog takes them: "began" and "ended" stand for what the start
// and the end do to the controls, "renew" for the renewal with its UpdateData(FALSE).
std::vector<std::string> on_the_controls(const std::vector<std::string>& steps, int edit,
                                         int label) {
    const auto enable = [](int id, bool on) {
        return "enable " + std::to_string(id) + (on ? " 1" : " 0");
    };
    const auto show = [](int id, bool on) {
        return "show " + std::to_string(id) + (on ? " 1" : " 0");
    };
    std::vector<std::string> events;
    for (const std::string& step : steps) {
        if (step == "began") {
            events.insert(events.end(),
                          {enable(IDOK, false), "update 1", "update 0", show(edit, false),
                           show(label, true), enable(label, false), enable(idc_own_label, false),
                           enable(idc_file_label, false)});
        } else if (step == "ended") {
            events.insert(events.end(), {enable(label, true), enable(idc_own_label, true),
                                         enable(idc_file_label, true), enable(IDOK, true)});
        } else if (step == "renew") {
            events.insert(events.end(), {"renew", "update 0"});
        } else {
            events.push_back(step);
        }
    }
    return events;
}

// What stands around the dialog when OK is pressed.
enum class scene {
    no_file,               // no file chosen
    missing,               // the file chosen is in a folder that does not exist, or is gone
    dead_socket,           // the dialog's own socket closed
    nobody_listens,        // the typed recipient does not listen
    closed_before_header,  // the other side closes before the size header is through
    closed_in_content,     // the other side closes once two chunks are through
    source_ends_early,     // the file to send shrinks once its length has gone
    carried,               // the other side is the other run: the file is carried
};

enum class sides { both, receive, send };

// One order of steps, and the scene that leads either dialog, or one of them, to it.
struct run_row {
    const char* name;
    scene around;
    sides on;
    // The run's steps, " | " between them, expanded by on_the_controls.
    const char* steps;
    // Typed into the number edit, which is open when OK is pressed, where the scene types no
    // number of its own.
    const char* typed = "pc7:512";
};

std::vector<std::string> steps_of(const run_row& row) {
    std::vector<std::string> steps;
    const std::string text = row.steps;
    for (std::size_t from = 0;;) {
        const std::size_t bar = text.find(" | ", from);
        steps.push_back(text.substr(from, bar - from));
        if (bar == std::string::npos) return steps;
        from = bar + 3;
    }
}

// Every order of steps an exit takes: the end, then the message; the message first; the
// renewal, the end, then the message, with the bar put back where it moved, before or after
// the renewal as each side has it; and the successes.
const run_row rows[] = {
    {"without_a_file", scene::no_file, sides::both,
     "began | ended | message трябва да избереш файл"},
    {"without_a_file_or_a_number", scene::no_file, sides::both,
     "began | ended | message трябва да избереш файл", ""},
    {"with_a_file_that_cannot_be_opened", scene::missing, sides::both,
     "began | ended | message грешка при отварянето на файла"},
    {"on_a_dead_socket", scene::dead_socket, sides::both,
     "began | message описанието не е гнездо | renew | ended"},
    {"to_nobody", scene::nobody_listens, sides::send,
     "began | message опитът за свързване беше отхвърлен | renew | ended"},
    {"with_a_peer_that_closes_before_the_header", scene::closed_before_header, sides::both,
     "began | renew | ended | message грешка в комуникацията"},
    {"with_a_peer_that_closes_in_the_content", scene::closed_in_content, sides::receive,
     "began | pos 20 | pos 40 | renew | pos 0 | ended | message грешка в комуникацията"},
    {"with_a_peer_that_closes_in_the_content", scene::closed_in_content, sides::send,
     "began | pos 40 | pos 0 | renew | ended | message грешка в комуникацията"},
    {"a_file_that_ends_before_its_length", scene::source_ends_early, sides::send,
     "began | pos 20 | pos 0 | renew | ended | message грешка при четенето на данни от файла"},
    {"a_file", scene::carried, sides::both, "began | pos 40 | pos 81 | pos 0 | renew | ended"},
};

struct run_case {
    const run_row* row;
    bool receiving;
    std::string name() const { return (receiving ? "receive_" : "send_") + std::string(row->name); }
};

void PrintTo(const run_case& c, std::ostream* os) {
    *os << c.name();
}

std::vector<run_case> run_cases() {
    std::vector<run_case> cases;
    for (const run_row& row : rows) {
        if (row.on != sides::send) cases.push_back({&row, true});
        if (row.on != sides::receive) cases.push_back({&row, false});
    }
    return cases;
}

QString q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

void click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton);
}

class run_sequence : public session_test, public testing::WithParamInterface<run_case> {
  protected:
    void SetUp() override {
        session_test::SetUp();
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
        write_bytes(sources / "source", content);
    }
    void TearDown() override {
        if (script.joinable()) script.join();
    }

    template <class traits>
    void run_and_check();

    // The file chosen in the dialog in the scene, if any.
    std::optional<QString> chosen_file(bool receiving, scene around) const {
        switch (around) {
            case scene::no_file:
                return std::nullopt;
            case scene::missing:
                return receiving ? q(folder.file("missing/target")) : q(sources.file("gone"));
            default:
                return receiving ? q(target()) : q(sources.file("source"));
        }
    }
    // Who is on the other side in the scene; returns the number to type where the scene has
    // one.
    template <class traits>
    std::optional<QString> set_the_scene(typename traits::dialog& dialog, scene around);
    // The other side's part, started once a receive dialog waits: timers fire only in its
    // pump then.
    void once_waiting(CDialog& dialog, std::function<void()> part) {
        QTimer::singleShot(0, &dialog, std::move(part));
    }
    // A sender that connects to the receive dialog once it waits, and then plays its part;
    // the number to type.
    template <class dialog_type>
    QString script_sender(dialog_type& dialog, std::function<void(raw_peer&)> part) {
        const unsigned port = q(dialog.own_number).section(':', -1).toUInt();
        once_waiting(dialog, [this, port, part] {
            script = std::thread([this, port, part] {
                ASSERT_TRUE(peer.connect(port));
                part(peer);
            });
        });
        return q(peer.number());
    }
    // A receiver that listens before the send dialog's OK, and plays its part once it has
    // accepted; the number to type.
    QString script_receiver(std::function<void(raw_peer&)> part) {
        peer.listen();
        script = std::thread([this, part] {
            ASSERT_TRUE(peer.accept());
            part(peer);
        });
        return q(dotted_loopback_number(peer.port()));
    }
    static void acknowledge_chunks(raw_peer& receiver, int chunks) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            EXPECT_EQ(receiver.receive(4096).size(), 4096u);
            receiver.send({1});
        }
    }

    temp_folder sources;
    const bytes content = pattern_bytes(10000, 5);
    raw_peer peer;
    std::thread script;
    std::unique_ptr<recording_view> other;
    std::unique_ptr<side_thread> other_run;
};

template <class traits>
std::optional<QString> run_sequence::set_the_scene(typename traits::dialog& dialog, scene around) {
    const bool receiving = traits::label == idc_sender_label;
    switch (around) {
        case scene::no_file:
        case scene::missing:
            return std::nullopt;
        case scene::dead_socket:
            dialog.socket()->Close();
            return std::nullopt;
        case scene::nobody_listens:
            return q(dotted_loopback_number(peer.port()));
        case scene::closed_before_header:
            if (receiving) {
                return script_sender(dialog, [](raw_peer& sender) {
                    sender.send({1, 2, 3});
                    sender.close();
                });
            }
            return script_receiver([](raw_peer& receiver) {
                EXPECT_EQ(receiver.receive(8).size(), 8u);
                receiver.close();
            });
        case scene::closed_in_content:
            if (receiving) {
                return script_sender(dialog, [](raw_peer& sender) {
                    sender.send(expected_header(20000));
                    EXPECT_EQ(sender.receive(1).size(), 1u);
                    sender.send(pattern_bytes(3 * 4096));
                    EXPECT_EQ(sender.receive(3).size(), 3u);
                    sender.close();
                });
            }
            // Two chunks acknowledged, the third, the last, never.
            return script_receiver([](raw_peer& receiver) {
                EXPECT_EQ(receiver.receive(8).size(), 8u);
                receiver.send({1});
                acknowledge_chunks(receiver, 2);
                EXPECT_EQ(receiver.receive(10000 - 2 * 4096).size(), 10000u - 2 * 4096);
                receiver.close();
            });
        case scene::source_ends_early: {
            // 20000 bytes announced, 9000 left once the header is through: the third chunk
            // cannot be read whole.
            const std::filesystem::path source = sources / "source";
            write_bytes(source, pattern_bytes(20000));
            return script_receiver([source](raw_peer& receiver) {
                EXPECT_EQ(receiver.receive(8).size(), 8u);
                std::filesystem::resize_file(source, 9000);
                receiver.send({1});
                acknowledge_chunks(receiver, 2);
                EXPECT_TRUE(receiver.closed_by_other_side());
            });
        }
        case scene::carried:
            if (receiving) {
                other = std::make_unique<recording_view>(sources.file("source"), dialog.own_number);
                once_waiting(dialog, [this] {
                    other_run = std::make_unique<side_thread>([this] { run_send(*other); });
                });
            } else {
                other = std::make_unique<recording_view>(target(), dialog.own_number);
                other_run = std::make_unique<side_thread>([this] { run_receive(*other); });
                other_run->ready();
            }
            return q(other->own_number());
    }
    return std::nullopt;
}

template <class traits>
void run_sequence::run_and_check() {
    const run_row& row = *GetParam().row;
    typename traits::dialog dialog;
    message_recorder messages(dialog.services(), [&dialog](const shown_message& shown) {
        dialog.record.note("message " + shown.text.toStdString());
    });
    const std::optional<QString> file = chosen_file(GetParam().receiving, row.around);
    file_dialog_script files(dialog.services(), {file});
    QString typed;
    std::u16string own_before;
    run_modal(dialog, [&] {
        own_before = dialog.own_number;
        if (file) click(dialog.GetDlgItem(idc_file_label));
        typed = set_the_scene<traits>(dialog, row.around).value_or(QString(row.typed));
        // The edit is still open, and without the focus, when OK is pressed: the run folds it
        // back itself.
        click(dialog.GetDlgItem(traits::label));
        QTest::keyClicks(dialog.GetDlgItem(traits::edit), typed);
        dialog.record.recording = true;
        click(dialog.GetDlgItem(IDOK));  // returns once the run has ended
        dialog.record.recording = false;
        if (script.joinable()) script.join();
        if (other_run) other_run->join();
        click(dialog.GetDlgItem(IDCANCEL));
    });

    const std::vector<std::string> steps = steps_of(row);
    EXPECT_EQ(dialog.record.events, on_the_controls(steps, traits::edit, traits::label));
    for (const shown_message& shown : messages.messages) EXPECT_EQ(shown.caption, "грешка");
    // The label shows the number typed, or its earlier text when none was.
    const QString label = typed.isEmpty() ? QStringLiteral("въведи") : typed;
    EXPECT_EQ(GetWindowText(dialog.GetDlgItem(traits::label)), label);
    EXPECT_EQ(q(traits::label_member(dialog)), label);
    const bool renewed = std::ranges::find(steps, "renew") != steps.end();
    EXPECT_EQ(dialog.own_number != own_before, renewed);
    if (other) {
        EXPECT_TRUE(other->messages.empty()) << testing::PrintToString(other->messages);
    }
    if (row.around == scene::carried)
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
    else
        expect_target_untouched();
}

TEST_P(run_sequence, takes_the_steps_of_its_exit_in_order) {
    if (GetParam().receiving)
        run_and_check<receive_traits>();
    else
        run_and_check<send_traits>();
}

INSTANTIATE_TEST_SUITE_P(exits, run_sequence, testing::ValuesIn(run_cases()),
                         [](const testing::TestParamInfo<run_case>& info) {
                             return info.param.name();
                         });

}  // namespace
