// Own numbers that stay the same after every attempt (transfer/port) and a sender that may
// press OK before the receiver does (transfer/connect_wait_seconds, send --wait), between
// alpha (10.77.0.1, the sender: a window or halvik-cli) and beta (10.77.0.2, the receiver, a
// window). Each host has a settings file of its own, as two machines do.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"
#include "tests/two_hosts/dialog_in_host.h"
#include "tests/two_hosts/test_hosts.h"

namespace {

const std::string alpha_address = test_hosts::address(1);
const std::string beta_address = test_hosts::address(2);
const std::string send_title = "изпрати файл";
const std::string retrying_title = send_title + " — опитвам да се свържа, още ";
const std::string refused = "опитът за свързване беше отхвърлен";

// The title a window reported last; empty when it never changed.
std::string last_title(const dialog_in_host& window) {
    const std::vector<std::string> titles = window.reported("title ");
    return titles.empty() ? "" : titles.back();
}

class fixed_numbers : public testing::Test {
  protected:
    void SetUp() override {
        const std::string names = "10.77.0.1 alpha\n10.77.0.2 beta\n";
        hosts.add("alpha", 1, names);
        hosts.add("beta", 2, names);
        if (!hosts.available()) GTEST_SKIP() << hosts.failure();
        std::filesystem::create_directory(folder / "inbox");
    }

    // The environment of a program on host, whose settings hold the [transfer] lines given.
    std::vector<std::string> settings(const std::string& host, const std::string& lines) const {
        const std::filesystem::path home = folder / (host + "-config");
        const std::filesystem::path file =
            home / "Local AppWizard-Generated Applications" / "halvik.conf";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[transfer]\n" << lines;
        return {"XDG_CONFIG_HOME=" + home.string(),
                "XDG_CONFIG_DIRS=" + (folder / "system-config").string()};
    }

    // halvik-cli sending the source from alpha, its options after the file.
    child_process cli_sender(const std::vector<std::string>& options,
                             const std::string& settings_lines) const {
        std::vector<std::string> argv{HALVIK_CLI, "send", source().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return child_process(hosts.in("alpha", argv), settings("alpha", settings_lines));
    }

    std::filesystem::path source() const { return folder / "source"; }
    std::filesystem::path target() const { return folder / "inbox" / "target"; }

    cli_folder folder;  // before hosts: the programs in the hosts use it until they end
    test_hosts hosts;
};

// Whether TCP timestamps are on at both hosts, as between two Linux machines, or off.
class back_to_back : public fixed_numbers, public testing::WithParamInterface<bool> {};

// Both windows on fixed ports, the sender allowed to be first: three transfers, each with OK
// pressed again at once on both sides (the sender's first), all succeed with the numbers typed
// once. The connection a transfer leaves in TIME_WAIT has the same four addresses as the next.
TEST_P(back_to_back, three_transfers_with_the_numbers_typed_once) {
    if (!GetParam()) {
        hosts.without_tcp_timestamps("alpha");
        hosts.without_tcp_timestamps("beta");
        ASSERT_TRUE(hosts.available()) << hosts.failure();
    }
    dialog_in_host receiver(hosts, "beta", "receive", settings("beta", "port=40000\n"));
    dialog_in_host sender(hosts, "alpha", "send",
                          settings("alpha", "port=40001\nconnect_wait_seconds=60\n"));
    const std::string receiver_number = receiver.own_number();
    const std::string sender_number = sender.own_number();
    ASSERT_EQ(receiver_number, beta_address + ":40000");
    ASSERT_EQ(sender_number, alpha_address + ":40001");
    receiver.fill_in(sender_number, target());
    sender.fill_in(receiver_number, source());

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const bytes content = pattern_bytes(200000 + static_cast<std::size_t>(run), 20 + run);
        write_bytes(source(), content);
        sender.tell("ok");
        receiver.tell("ok");
        ASSERT_TRUE(sender.said("done " + std::to_string(run)));
        ASSERT_TRUE(receiver.said("done " + std::to_string(run)));
        EXPECT_EQ(read_bytes(target()), content);
    }
    // Closed first, so that everything they reported is in.
    EXPECT_EQ(receiver.close(), 0);
    EXPECT_EQ(sender.close(), 0);
    EXPECT_EQ(sender.messages(), std::vector<std::string>{});
    EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
    // Shown when the window came up and after each run.
    EXPECT_EQ(sender.reported("own "), std::vector<std::string>(4, sender_number));
    EXPECT_EQ(receiver.reported("own "), std::vector<std::string>(4, receiver_number));
}

INSTANTIATE_TEST_SUITE_P(timestamps, back_to_back, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "on" : "off";
                         });

enum class sender_kind { window, cli };

class early_sender : public fixed_numbers, public testing::WithParamInterface<sender_kind> {};

// The sender presses OK first and is told that it tries; the receiver presses OK only then. A
// port the system chose stays the sender's while it tries: the receive window takes only the
// number it was given.
TEST_P(early_sender, is_connected_once_the_receiver_presses_ok) {
    const bytes content = pattern_bytes(100000, 31);
    write_bytes(source(), content);
    dialog_in_host receiver(hosts, "beta", "receive", settings("beta", ""));
    const std::string receiver_number = receiver.own_number();

    if (GetParam() == sender_kind::window) {
        dialog_in_host sender(hosts, "alpha", "send",
                              settings("alpha", "connect_wait_seconds=60\n"));
        const std::string sender_number = sender.own_number();
        sender.fill_in(receiver_number, source());
        sender.tell("ok");
        ASSERT_TRUE(sender.said("title " + retrying_title));
        receiver.fill_in(sender_number, target());
        receiver.tell("ok");
        ASSERT_TRUE(sender.said("done 1"));
        EXPECT_EQ(sender.close(), 0);
        EXPECT_EQ(sender.messages(), std::vector<std::string>{});
        EXPECT_EQ(last_title(sender), send_title);
    } else {
        child_process sender =
            cli_sender({"--wait", "60", "--to", receiver_number, "--verbose"}, "");
        const auto number_line = sender.stdout_line("твоят номер: ");
        ASSERT_TRUE(number_line) << sender.err();
        ASSERT_TRUE(sender.stderr_line("получателят " + receiver_number + " още не чака"))
            << sender.err();
        receiver.fill_in(number_of(*number_line), target());
        receiver.tell("ok");
        EXPECT_EQ(sender.wait(), 0) << sender.err();
    }
    ASSERT_TRUE(receiver.said("done 1"));
    EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
    EXPECT_EQ(read_bytes(target()), content);
    EXPECT_EQ(receiver.close(), 0);
}

// Nothing listens at the number: Cancel (or Ctrl-C) ends the trying at once, without a word,
// long before the wait would be over.
TEST_P(early_sender, stops_trying_at_once_when_abandoned) {
    write_bytes(source(), pattern_bytes(1000, 32));
    const std::string nobody = beta_address + ":40000";
    if (GetParam() == sender_kind::window) {
        dialog_in_host sender(hosts, "alpha", "send",
                              settings("alpha", "connect_wait_seconds=3600\n"));
        ASSERT_FALSE(sender.own_number().empty());  // the window is up
        sender.fill_in(nobody, source());
        sender.tell("ok");
        ASSERT_TRUE(sender.said("title " + retrying_title)) << sender.process().out();
        EXPECT_EQ(sender.close(), 0);
        EXPECT_TRUE(sender.said("closed"));
        EXPECT_EQ(sender.messages(), std::vector<std::string>{});
    } else {
        child_process sender = cli_sender({"--wait", "3600", "--to", nobody, "--verbose"}, "");
        ASSERT_TRUE(sender.stderr_line("получателят " + nobody + " още не чака")) << sender.err();
        sender.send_signal(SIGINT);
        EXPECT_EQ(sender.wait(), 130) << sender.err();
        EXPECT_EQ(sender.err().find(refused), std::string::npos) << sender.err();
    }
}

// With the wait over and still nobody waiting, the run ends as refused, as without a wait; on
// a fixed port the number after the run is the same. halvik-cli takes both from the settings.
TEST_P(early_sender, ends_as_refused_once_the_wait_is_over) {
    write_bytes(source(), pattern_bytes(1000, 33));
    const std::string nobody = beta_address + ":40000";
    const std::string lines = "port=40001\nconnect_wait_seconds=1\n";
    const std::string fixed_number = alpha_address + ":40001";
    if (GetParam() == sender_kind::window) {
        dialog_in_host sender(hosts, "alpha", "send", settings("alpha", lines));
        ASSERT_EQ(sender.own_number(), fixed_number);
        sender.fill_in(nobody, source());
        sender.tell("ok");
        ASSERT_TRUE(sender.said("done 1"));
        EXPECT_EQ(sender.close(), 0);
        EXPECT_EQ(sender.messages(), std::vector<std::string>{refused});
        EXPECT_EQ(sender.reported("own "), std::vector<std::string>(2, fixed_number));
        EXPECT_EQ(last_title(sender), send_title);
    } else {
        child_process sender = cli_sender({"--to", nobody}, lines);
        const auto number_line = sender.stdout_line("твоят номер: ");
        ASSERT_TRUE(number_line) << sender.err();
        EXPECT_EQ(number_of(*number_line), fixed_number);
        EXPECT_EQ(sender.wait(), 4);
        EXPECT_EQ(sender.err(), refused + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(senders, early_sender,
                         testing::Values(sender_kind::window, sender_kind::cli),
                         [](const testing::TestParamInfo<sender_kind>& info) {
                             return info.param == sender_kind::window ? "window" : "cli";
                         });

}  // namespace
