// Files carried between two test hosts, alpha (10.77.0.1, the sender) and beta (10.77.0.2, the
// receiver), whose name services agree or disagree about alpha's name, with the numbers each
// side shows typed into the other as its user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_support.h"
#include "tests/two_hosts/dialog_in_host.h"
#include "tests/two_hosts/test_hosts.h"

namespace {

const std::string alpha_address = test_hosts::address(1);
const std::string beta_address = test_hosts::address(2);

std::string host_of(const std::string& number) {
    return number.substr(0, number.rfind(':'));
}

// A halvik-cli receiver's own number, once it says that it waits; empty if it never does.
std::string number_once_waiting(child_process& receiver) {
    const auto line = receiver.stdout_line("твоят номер: ");
    if (!line || !receiver.stderr_line("чакам връзка")) return "";
    return number_of(*line);
}

// Alpha and beta (and gamma, 10.77.0.3, where a case asks for it) with their hosts files.
struct name_setup {
    const char* name;
    std::string alpha_hosts;
    std::string beta_hosts;
};

void PrintTo(const name_setup& setup, std::ostream* os) {
    *os << setup.name;
}

const std::string both_names = "10.77.0.1 alpha\n10.77.0.2 beta\n";

class two_hosts_test : public testing::Test {
  protected:
    void make(const name_setup& setup) {
        hosts.add("alpha", 1, setup.alpha_hosts);
        hosts.add("beta", 2, setup.beta_hosts);
        if (!hosts.available()) GTEST_SKIP() << hosts.failure();
        std::filesystem::create_directory(inbox);
    }
    std::filesystem::path target() const { return inbox / "target"; }
    bool inbox_empty() const { return std::filesystem::is_empty(inbox); }

    // The source from the sender's window into target() at the receiver's, each given the
    // number the other shows once both are up: the receiver's OK first, the sender's once the
    // receiver waits.
    bool start_between_windows(dialog_in_host& receiver, dialog_in_host& sender) const {
        const std::string receiver_number = receiver.own_number();
        const std::string sender_number = sender.own_number();
        receiver.fill_in(sender_number, target());
        sender.fill_in(receiver_number, folder / "source");
        receiver.tell("ok");
        if (!receiver.said("waiting")) return false;
        sender.tell("ok");
        return true;
    }

    // Both runs over, each window having shown the messages given; then both are closed.
    static void finish_between_windows(dialog_in_host& receiver, dialog_in_host& sender,
                                       const std::vector<std::string>& messages) {
        ASSERT_TRUE(sender.said("done"));
        ASSERT_TRUE(receiver.said("done"));
        EXPECT_EQ(sender.messages(), messages);
        EXPECT_EQ(receiver.messages(), messages);
        EXPECT_EQ(receiver.close(), 0);
        EXPECT_EQ(sender.close(), 0);
    }

    // halvik-cli on beta receiving into target() from the sender number given, verbose.
    child_process cli_receiver(const std::string& sender_number) const {
        return child_process(hosts.in("beta", {HALVIK_CLI, "receive", target().string(), "--from",
                                               sender_number, "--verbose"}),
                             folder.environment());
    }

    cli_folder folder;  // before hosts: the programs in the hosts use it until they end
    test_hosts hosts;
    std::filesystem::path inbox = folder / "inbox";
};

class name_services : public two_hosts_test, public testing::WithParamInterface<name_setup> {
  protected:
    void SetUp() override { make(GetParam()); }
};

const auto setups = testing::Values(
    name_setup{"names_known_on_both_sides", both_names, both_names},
    name_setup{"sender_unknown_to_the_receiver", both_names, "10.77.0.2 beta\n"},
    name_setup{"different_names", both_names, "10.77.0.1 alpha.lan\n10.77.0.2 beta.lan\n"},
    name_setup{"other_letter_case", both_names, "10.77.0.1 ALPHA\n10.77.0.2 Beta\n"},
    name_setup{"sender_knows_no_name_for_itself", "", both_names},
    name_setup{"no_names_anywhere", "", ""});

std::string setup_name(const testing::TestParamInfo<name_setup>& info) {
    return info.param.name;
}

TEST_P(name_services, cli_to_cli_with_the_numbers_each_side_shows) {
    const bytes content = pattern_bytes(200000, 11);
    write_bytes(folder / "source", content);
    child_process receiver(
        hosts.in("beta", {HALVIK_CLI, "receive", target().string(), "--verbose"}),
        folder.environment());
    child_process sender(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string()}),
                         folder.environment());
    const auto receiver_line = receiver.stdout_line("твоят номер: ");
    const auto sender_line = sender.stdout_line("твоят номер: ");
    ASSERT_TRUE(receiver_line && sender_line) << receiver.err() << sender.err();
    const std::string receiver_number = number_of(*receiver_line);
    const std::string sender_number = number_of(*sender_line);
    EXPECT_EQ(host_of(receiver_number), beta_address);
    EXPECT_EQ(host_of(sender_number), alpha_address);

    ASSERT_TRUE(receiver.stderr_shows("номер на изпращач: "));
    receiver.write_stdin(sender_number + "\n");
    ASSERT_TRUE(receiver.stderr_line("чакам връзка от изпращача " + sender_number))
        << receiver.err();
    ASSERT_TRUE(sender.stderr_shows("номер на получател: "));
    sender.write_stdin(receiver_number + "\n");

    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(target()), content);
    EXPECT_EQ(receiver.err().find("отхвърлена"), std::string::npos) << receiver.err();
}

TEST_P(name_services, dialog_to_dialog_with_the_numbers_each_window_shows) {
    const bytes content = pattern_bytes(100000, 12);
    write_bytes(folder / "source", content);
    dialog_in_host receiver(hosts, "beta", "receive", folder);
    dialog_in_host sender(hosts, "alpha", "send", folder);
    EXPECT_EQ(host_of(receiver.own_number()), beta_address);
    EXPECT_EQ(host_of(sender.own_number()), alpha_address);

    ASSERT_TRUE(start_between_windows(receiver, sender));
    finish_between_windows(receiver, sender, {});
    EXPECT_EQ(read_bytes(target()), content);
}

INSTANTIATE_TEST_SUITE_P(setups, name_services, setups, setup_name);

class two_hosts : public two_hosts_test {};

// A receiver that compares only its own lookup's text needs the name form, which halvik-cli
// prints beside its number; where both name services agree, that form is taken too.
TEST_F(two_hosts, the_name_form_of_the_sender_is_accepted_where_the_names_agree) {
    make({"", both_names, both_names});
    const bytes content = pattern_bytes(5000, 13);
    write_bytes(folder / "source", content);
    child_process sender(
        hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(), "--verbose"}),
        folder.environment());
    const auto name_line = sender.stderr_line("твоят номер по име: ");
    ASSERT_TRUE(name_line) << sender.err();
    const std::string sender_name = name_line->substr(std::string("твоят номер по име: ").size());
    EXPECT_EQ(host_of(sender_name), "alpha");

    child_process receiver = cli_receiver(sender_name);
    const std::string receiver_number = number_once_waiting(receiver);
    ASSERT_FALSE(receiver_number.empty()) << receiver.err();
    ASSERT_TRUE(sender.stderr_shows("номер на получател: "));
    sender.write_stdin(receiver_number + "\n");
    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(target()), content);
}

// The README's scripted example, run twice in a row on the same fixed ports: the first run's
// connection lingers in TIME_WAIT on one host or the other.
TEST_F(two_hosts, the_scripted_example_works_twice_in_a_row) {
    make({"", both_names, both_names});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const bytes content = pattern_bytes(300000 + static_cast<std::size_t>(run), 14);
        write_bytes(folder / "data.bin", content);
        child_process receiver(
            hosts.in("beta", {HALVIK_CLI, "receive", target().string(), "--port", "40000", "--from",
                              alpha_address + ":40001", "--verbose"}),
            folder.environment());
        ASSERT_TRUE(receiver.stderr_line("чакам връзка")) << receiver.err();
        child_process sender(
            hosts.in("alpha", {HALVIK_CLI, "send", (folder / "data.bin").string(), "--port",
                               "40001", "--to", beta_address + ":40000"}),
            folder.environment());
        EXPECT_EQ(sender.wait(), 0) << sender.err();
        EXPECT_EQ(receiver.wait(), 0) << receiver.err();
        EXPECT_EQ(read_bytes(target()), content);
    }
}

// A third host's connection is turned away, with a line that shows both forms of its number
// (one where the receiver has no name for it), and the sender that was waited for still gets
// through; a receive window does the same without a message, with both forms in its title.
struct stranger_case {
    const char* name;
    bool beta_knows_gamma;
    bool receiver_is_a_window;
};

void PrintTo(const stranger_case& c, std::ostream* os) {
    *os << c.name;
}

class third_host : public two_hosts_test, public testing::WithParamInterface<stranger_case> {};

// Once the receiver waits: its connection is taken and closed again.
int send_from_gamma(const test_hosts& hosts, const cli_folder& folder,
                    const std::string& receiver_number) {
    child_process stranger(hosts.in("gamma", {HALVIK_CLI, "send", (folder / "source").string(),
                                              "--port", "40003", "--to", receiver_number}),
                           folder.environment());
    const int exit = stranger.wait();
    EXPECT_EQ(stranger.err().rfind("грешка в комуникацията\nhalvik-cli: получателят ", 0), 0u)
        << stranger.err();
    EXPECT_NE(stranger.err().find("без да потвърди размера на файла (70000 байта): или чака "
                                  "друг номер на изпращач"),
              std::string::npos)
        << stranger.err();
    return exit;
}

TEST_P(third_host, is_turned_away_and_alpha_still_accepted) {
    const std::string all_names = both_names + "10.77.0.3 gamma\n";
    make({"", all_names, GetParam().beta_knows_gamma ? all_names : both_names});
    hosts.add("gamma", 3, all_names);
    ASSERT_TRUE(hosts.available()) << hosts.failure();
    const bytes content = pattern_bytes(70000, 15);
    write_bytes(folder / "source", content);
    const std::string alpha_number = alpha_address + ":40001";

    if (GetParam().receiver_is_a_window) {
        dialog_in_host receiver(hosts, "beta", "receive", folder);
        const std::string receiver_number = receiver.own_number();
        receiver.fill_in(alpha_number, target());
        receiver.tell("ok");
        ASSERT_TRUE(receiver.said("waiting"));
        EXPECT_EQ(send_from_gamma(hosts, folder, receiver_number), 4);
        const std::string turned_away =
            "приеми файл — отхвърлена връзка от gamma:40003 (10.77.0.3:40003)";
        EXPECT_TRUE(receiver.said("title " + turned_away)) << receiver.process().out();
        child_process sender(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(),
                                                "--port", "40001", "--to", receiver_number}),
                             folder.environment());
        EXPECT_EQ(sender.wait(), 0) << sender.err();
        ASSERT_TRUE(receiver.said("done"));
        EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
        // The dotted form may come first, while gamma's name is looked up.
        const std::vector<std::string> titles = receiver.reported("title ");
        ASSERT_GE(titles.size(), 2u);
        EXPECT_EQ(titles[titles.size() - 2], turned_away);
        EXPECT_EQ(titles.back(), "приеми файл");
        EXPECT_EQ(receiver.close(), 0);
    } else {
        child_process receiver = cli_receiver(alpha_number);
        const std::string receiver_number = number_once_waiting(receiver);
        ASSERT_FALSE(receiver_number.empty()) << receiver.err();
        EXPECT_EQ(send_from_gamma(hosts, folder, receiver_number), 4);
        const auto turned_away = receiver.stderr_line("отхвърлена връзка от ");
        ASSERT_TRUE(turned_away) << receiver.err();
        EXPECT_EQ(*turned_away, GetParam().beta_knows_gamma
                                    ? "отхвърлена връзка от gamma:40003 (10.77.0.3:40003)"
                                    : "отхвърлена връзка от 10.77.0.3:40003");
        child_process sender(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(),
                                                "--port", "40001", "--to", receiver_number}),
                             folder.environment());
        EXPECT_EQ(sender.wait(), 0) << sender.err();
        EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    }
    EXPECT_EQ(read_bytes(target()), content);
}

INSTANTIATE_TEST_SUITE_P(strangers, third_host,
                         testing::Values(stranger_case{"named_at_the_receiver", true, false},
                                         stranger_case{"unknown_to_the_receiver", false, false},
                                         stranger_case{"at_a_receive_window", true, true}),
                         [](const testing::TestParamInfo<stranger_case>& info) {
                             return std::string(info.param.name);
                         });

// A number typed at a receive window that is not the sender's: the window turns the sender
// away, and its title shows the connection it turned away in both forms, as halvik-cli's line
// does, until the run ends. Nothing else in the window moves.
struct mistyped_case {
    const char* name;
    std::string beta_hosts;
    bool sender_is_a_window;
    std::string typed;  // at the receiver; SENDER_PORT stands for the sender's real port
    std::string shown;  // after "отхвърлена връзка от " in the title
};

void PrintTo(const mistyped_case& c, std::ostream* os) {
    *os << c.name;
}

class mistyped_number : public two_hosts_test, public testing::WithParamInterface<mistyped_case> {};

std::string with_port(std::string text, const std::string& port) {
    for (std::size_t at; (at = text.find("SENDER_PORT")) != std::string::npos;)
        text.replace(at, 11, port);
    return text;
}

// The port after port: a number one digit off.
std::string next_port(const std::string& port) {
    const unsigned value = static_cast<unsigned>(std::stoul(port));
    return std::to_string(value == 65535 ? value - 1 : value + 1);
}

TEST_P(mistyped_number, shows_the_connection_turned_away_in_the_receive_windows_title) {
    const mistyped_case& c = GetParam();
    make({"", both_names, c.beta_hosts});
    write_bytes(folder / "source", pattern_bytes(3000, 19));
    dialog_in_host receiver(hosts, "beta", "receive", folder);
    const std::string receiver_number = receiver.own_number();

    std::optional<dialog_in_host> sender_window;
    std::optional<child_process> sender_cli;
    std::string sender_port = "40001";
    if (c.sender_is_a_window) {
        sender_window.emplace(hosts, "alpha", "send", folder);
        const std::string number = sender_window->own_number();
        sender_port = number.substr(number.rfind(':') + 1);
        sender_window->fill_in(receiver_number, folder / "source");
    }
    const std::string typed =
        with_port(c.typed, c.sender_is_a_window ? next_port(sender_port) : sender_port);
    receiver.fill_in(typed, target());
    receiver.tell("ok");
    ASSERT_TRUE(receiver.said("waiting"));
    if (sender_window) {
        sender_window->tell("ok");
        ASSERT_TRUE(sender_window->said("done"));
        EXPECT_EQ(sender_window->messages(), std::vector<std::string>{"грешка в комуникацията"});
    } else {
        sender_cli.emplace(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(),
                                              "--port", "40001", "--to", receiver_number}),
                           folder.environment());
        EXPECT_EQ(sender_cli->wait(), 4);
        // The window's message first, then halvik-cli's own line on why.
        EXPECT_EQ(sender_cli->err().rfind("грешка в комуникацията\nhalvik-cli: ", 0), 0u)
            << sender_cli->err();
    }

    const std::string title =
        "приеми файл — отхвърлена връзка от " + with_port(c.shown, sender_port);
    EXPECT_TRUE(receiver.said("title " + title)) << receiver.process().out();
    EXPECT_EQ(receiver.close(), 0);
    EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
    // The dotted form may show first, while the name is looked up; the run's end takes it away.
    const std::vector<std::string> titles = receiver.reported("title ");
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[titles.size() - 2], title);
    EXPECT_EQ(titles.back(), "приеми файл");
    EXPECT_TRUE(inbox_empty());
}

INSTANTIATE_TEST_SUITE_P(
    mistakes, mistyped_number,
    testing::Values(
        // The receiver's name service calls alpha by a longer name than was typed.
        mistyped_case{"another_name_form", "10.77.0.1 alpha.lan\n10.77.0.2 beta\n", false,
                      "alpha:SENDER_PORT", "alpha.lan:SENDER_PORT (10.77.0.1:SENDER_PORT)"},
        // A space inside the number is no white space around it.
        mistyped_case{"a_stray_space", both_names, false, "alpha :SENDER_PORT",
                      "alpha:SENDER_PORT (10.77.0.1:SENDER_PORT)"},
        // The dotted address with a port one off, from a send window: decided without a
        // lookup, and the name follows.
        mistyped_case{"a_wrong_port_from_a_window", both_names, true, "10.77.0.1:SENDER_PORT",
                      "alpha:SENDER_PORT (10.77.0.1:SENDER_PORT)"},
        // No name for alpha at the receiver: the dotted form alone.
        mistyped_case{"no_name_at_the_receiver", "10.77.0.2 beta\n", true, "10.77.0.1:SENDER_PORT",
                      "10.77.0.1:SENDER_PORT"}),
    [](const testing::TestParamInfo<mistyped_case>& info) { return std::string(info.param.name); });

// With a second network holding the default route, the own number shows that network's
// address while the connection leaves from the bridge: the sender says so, and the receiver
// that typed the shown number turns it away with a line that shows what to type instead.
TEST_F(two_hosts, a_sender_with_two_networks_says_where_its_connection_leaves_from) {
    make({"", both_names, both_names});
    hosts.add_second_network("alpha", 1);
    ASSERT_TRUE(hosts.available()) << hosts.failure();
    write_bytes(folder / "source", pattern_bytes(5000, 16));

    child_process sender(
        hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(), "--port", "40001"}),
        folder.environment());
    const auto sender_line = sender.stdout_line("твоят номер: ");
    ASSERT_TRUE(sender_line);
    EXPECT_EQ(number_of(*sender_line), "10.99.0.1:40001");
    child_process receiver = cli_receiver(number_of(*sender_line));
    const std::string receiver_number = number_once_waiting(receiver);
    ASSERT_FALSE(receiver_number.empty()) << receiver.err();
    ASSERT_TRUE(sender.stderr_shows("номер на получател: "));
    sender.write_stdin(receiver_number + "\n");

    EXPECT_EQ(sender.wait(), 4);
    EXPECT_NE(sender.err().find("връзката излиза от " + alpha_address + ":40001"),
              std::string::npos)
        << sender.err();
    const auto turned_away = receiver.stderr_line("отхвърлена връзка от ");
    ASSERT_TRUE(turned_away) << receiver.err();
    EXPECT_EQ(*turned_away, "отхвърлена връзка от alpha:40001 (" + alpha_address + ":40001)");
    receiver.send_signal(SIGINT);
    EXPECT_EQ(receiver.wait(), 130);
    EXPECT_TRUE(inbox_empty());
}

// Bytes the receiver's process has written so far (its file's data, mostly).
std::uint64_t bytes_written_by(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// The network between the two hosts is cut in the middle of a transfer: with the limits on
// dead connections shortened, both windows end with a communication error and the receiver
// leaves nothing on disk, instead of waiting for minutes or for ever.
TEST_F(two_hosts, a_partition_mid_transfer_ends_both_sides) {
    make({"", both_names, both_names});
    // Large enough that it cannot end before the cut; sparse, so it costs no disk.
    {
        std::ofstream(folder / "source").close();
        std::filesystem::resize_file(folder / "source", std::uint64_t{1} << 30);
    }
    dialog_in_host receiver(hosts, "beta", "receive", folder, true);
    dialog_in_host sender(hosts, "alpha", "send", folder, true);
    ASSERT_TRUE(start_between_windows(receiver, sender));

    // Polled, not slept on: the cut must come once data flows, whenever that is.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes_written_by(receiver.process().pid()) < (1u << 20) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ASSERT_GE(bytes_written_by(receiver.process().pid()), 1u << 20);
    hosts.partition("beta", alpha_address);

    finish_between_windows(receiver, sender, {"грешка в комуникацията"});
    EXPECT_TRUE(inbox_empty());
}

// A cut that heals long before the limits run out changes nothing: the sender retransmits and
// the file arrives whole.
TEST_F(two_hosts, a_partition_that_heals_in_time_lets_the_transfer_go_on) {
    make({"", both_names, both_names});
    const bytes content = pattern_bytes(std::size_t{8} << 20, 17);
    write_bytes(folder / "source", content);
    dialog_in_host receiver(hosts, "beta", "receive", folder);
    dialog_in_host sender(hosts, "alpha", "send", folder);
    ASSERT_TRUE(start_between_windows(receiver, sender));

    // The sender is held still while the cut is made, so that the transfer is surely in the
    // middle when it comes; the cut is healed once it has dropped something.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes_written_by(receiver.process().pid()) < (1u << 18) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    sender.process().send_signal(SIGSTOP);
    ASSERT_GE(bytes_written_by(receiver.process().pid()), 1u << 18);
    hosts.partition("beta", alpha_address);
    sender.process().send_signal(SIGCONT);
    while (hosts.dropped_packets("beta") == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ASSERT_GT(hosts.dropped_packets("beta"), 0u);
    hosts.heal("beta");

    finish_between_windows(receiver, sender, {});
    EXPECT_EQ(read_bytes(target()), content);
}

// The own number needs no name service: with one that never answers, a window and halvik-cli
// on beta show their numbers and carry a file at once (the name form, looked up on the side,
// comes minutes later if at all). A lookup in the way would hold them past the deadline.
TEST_F(two_hosts, a_name_service_that_never_answers_holds_up_nothing) {
    make({"", both_names, "10.77.0.1 alpha\n"});
    hosts.silence_name_service("beta");
    ASSERT_TRUE(hosts.available()) << hosts.failure();
    const bytes content = pattern_bytes(50000, 18);
    write_bytes(folder / "source", content);

    {
        dialog_in_host receiver(hosts, "beta", "receive", folder);
        const std::string receiver_number = receiver.own_number();
        EXPECT_EQ(host_of(receiver_number), beta_address);
        child_process sender(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(),
                                                "--port", "40001"}),
                             folder.environment());
        const auto sender_line = sender.stdout_line("твоят номер: ");
        ASSERT_TRUE(sender_line);
        receiver.fill_in(number_of(*sender_line), target());
        receiver.tell("ok");
        ASSERT_TRUE(receiver.said("waiting"));
        ASSERT_TRUE(sender.stderr_shows("номер на получател: "));
        sender.write_stdin(receiver_number + "\n");
        EXPECT_EQ(sender.wait(), 0) << sender.err();
        ASSERT_TRUE(receiver.said("done"));
        EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
        EXPECT_EQ(receiver.close(), 0);
        EXPECT_EQ(read_bytes(target()), content);
    }
    std::filesystem::remove(target());

    child_process receiver = cli_receiver(alpha_address + ":40001");
    const std::string receiver_number = number_once_waiting(receiver);
    ASSERT_FALSE(receiver_number.empty()) << receiver.err();
    child_process sender(hosts.in("alpha", {HALVIK_CLI, "send", (folder / "source").string(),
                                            "--port", "40001", "--to", receiver_number}),
                         folder.environment());
    EXPECT_EQ(sender.wait(), 0) << sender.err();
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    EXPECT_EQ(read_bytes(target()), content);
    EXPECT_EQ(receiver.err().find("по име"), std::string::npos) << receiver.err();
}

}  // namespace
