// Connections from other numbers while a receiver waits, with a name server that never
// answers (or answers only when the test says): their lookups run beside the wait, so the
// sender who connects next is taken at once. Each test runs in network and mount namespaces
// of its own, where it replaces the resolver's files.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/cancel_scope.h"
#include "sessions/peer_name_lookups.h"
#include "sessions/receive_session.h"
#include "tests/platform/silent_resolver.h"
#include "tests/sessions/held_name_server.h"
#include "tests/sessions/session_fixture.h"
#include "tests/support/connection_from.h"

namespace {

using seconds = std::chrono::duration<double>;

std::string number(const std::string& host, unsigned port) {
    return host + ":" + std::to_string(port);
}

class stray_connections : public session_test {
  protected:
    void SetUp() override {
        if (!in_namespaces_of_its_own())
            GTEST_SKIP() << "needs network and mount namespaces of its own";
        session_test::SetUp();
    }

    void start(recording_view& view) {
        receiver = std::make_unique<side_thread>([this, &view] {
            cancel_scope scope(cancel);
            run_receive(view);
        });
        receiver->ready();
    }

    // The right sender connects and sends content: how long from its connect to the
    // acknowledgement of its size header, which only an accepted connection can give.
    seconds send_content(raw_peer& sender, unsigned port) {
        const auto connecting = std::chrono::steady_clock::now();
        EXPECT_TRUE(sender.connect(port));
        sender.send(expected_header(content.size()));
        EXPECT_EQ(sender.receive(1).size(), 1u);
        const seconds taken = std::chrono::steady_clock::now() - connecting;
        sender.send(scrambled(content));
        EXPECT_EQ(sender.receive(1).size(), 1u);
        receiver->join();
        return taken;
    }

    void expect_received(const recording_view& view) const {
        EXPECT_TRUE(view.messages.empty()) << testing::PrintToString(view.messages);
        EXPECT_EQ(read_bytes(folder.path() / "target"), content);
    }

    const std::vector<unsigned char> content = pattern_bytes(5000, 3);
    cancel_token cancel;
    std::unique_ptr<side_thread> receiver;
};

struct stray_case {
    const char* name;
    std::string hosts_lines;  // the names the hosts file gives at once; none: every lookup hangs
    std::string typed_host;   // how the receiver typed the sender's host (the sender is 127.0.0.1)
    std::string stray_address;
    bool stray_told;  // told as turned away (in dotted form: its name never comes)
};

void PrintTo(const stray_case& c, std::ostream* os) {
    *os << c.name;
}

class a_stray_before_the_sender : public stray_connections,
                                  public testing::WithParamInterface<stray_case> {};

TEST_P(a_stray_before_the_sender, does_not_hold_it_up) {
    const stray_case& c = GetParam();
    const silent_resolver_files files(c.hosts_lines);
    silent_name_server name_server;
    raw_peer sender;
    recording_view view(target(), from_utf8(number(c.typed_host, sender.port())));
    start(view);

    connection_from stray(c.stray_address, view.own_port());
    ASSERT_TRUE(stray.connected());
    ASSERT_TRUE(name_server.wait_for_query()) << "the stray's name was never asked for";
    // The name server would hold the stray's lookup for 30 s.
    EXPECT_LT(send_content(sender, view.own_port()).count(), 2.0);

    expect_received(view);
    EXPECT_TRUE(stray.closed_by_other_side());
    const std::vector<std::string> told{number(c.stray_address, stray.port())};
    EXPECT_EQ(view.turned_away, c.stray_told ? told : std::vector<std::string>{});
    EXPECT_EQ(view.last_shown, c.stray_told ? told : std::vector<std::string>{});
}

// A typed dotted number needs no lookup to decide; a typed name needs the sender's own, which
// the hosts file answers while the stray's hangs. A stray still undecided when the sender is
// taken is closed without a word: it was never known to be another.
INSTANTIATE_TEST_SUITE_P(
    typed_numbers, a_stray_before_the_sender,
    testing::Values(stray_case{"dotted_from_the_senders_own_address", "", "127.0.0.1", "127.0.0.1",
                               true},
                    stray_case{"dotted_from_another_address", "", "127.0.0.1", "127.0.0.3", true},
                    stray_case{"name_from_another_address", "127.0.0.1 sender.test\n",
                               "sender.test", "127.0.0.3", false}),
    [](const testing::TestParamInfo<stray_case>& info) { return std::string(info.param.name); });

// Strays from more addresses than lookups may run: the first ones' lookups run side by side,
// and the rest are turned away at once, without their names.
TEST_F(stray_connections, at_most_eight_lookups_run_and_the_rest_are_turned_away_at_once) {
    const silent_resolver_files files;
    silent_name_server name_server;
    raw_peer sender;
    recording_view view(target(), from_utf8(number("127.0.0.1", sender.port())));
    start(view);

    std::vector<std::unique_ptr<connection_from>> strays;
    std::vector<std::string> numbers;
    for (int i = 1; i <= 12; ++i) {
        strays.push_back(
            std::make_unique<connection_from>("127.0.1." + std::to_string(i), view.own_port()));
        ASSERT_TRUE(strays.back()->connected()) << i;
        EXPECT_TRUE(strays.back()->closed_by_other_side()) << i;
        numbers.push_back(number("127.0.1." + std::to_string(i), strays.back()->port()));
    }
    // Every stray has been decided: eight lookups hang, nothing waits for them.
    EXPECT_EQ(peer_name_lookups::running(), peer_name_lookups::max_running);
    EXPECT_LT(send_content(sender, view.own_port()).count(), 2.0);

    expect_received(view);
    EXPECT_EQ(view.last_shown, numbers);
    // The four without a place are told at once; the eight that waited for a name, at the end.
    std::vector<std::string> told(numbers.begin() + 8, numbers.end());
    told.insert(told.end(), numbers.begin(), numbers.begin() + 8);
    EXPECT_EQ(view.turned_away, told);
}

// The name of a stray turned away comes when its lookup ends, while the wait goes on.
TEST_F(stray_connections, a_strays_name_is_told_when_its_lookup_ends) {
    const silent_resolver_files files;
    held_name_server name_server;
    raw_peer sender;
    recording_view view(target(), from_utf8(number("127.0.0.1", sender.port())));
    std::promise<void> named;
    view.after_turned_away = [&named] { named.set_value(); };
    start(view);

    connection_from stray("127.0.0.3", view.own_port());
    ASSERT_TRUE(stray.connected());
    EXPECT_TRUE(stray.closed_by_other_side());
    ASSERT_TRUE(name_server.wait_for_queries(1));
    name_server.release("stray.test");
    ASSERT_EQ(named.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    send_content(sender, view.own_port());

    expect_received(view);
    const std::string dotted = number("127.0.0.3", stray.port());
    const std::string both = number("stray.test", stray.port()) + " (" + dotted + ")";
    EXPECT_EQ(view.turned_away, std::vector<std::string>{both});
    EXPECT_EQ(view.last_shown, (std::vector<std::string>{dotted, both}));
}

// A typed name: the stray is held while its name is looked up, and turned away by the answer.
TEST_F(stray_connections, a_typed_name_turns_a_stray_away_once_its_name_comes) {
    const silent_resolver_files files;
    held_name_server name_server;
    raw_peer sender;
    recording_view view(target(), from_utf8(number("sender.test", sender.port())));
    std::promise<void> named;
    view.after_turned_away = [&named] { named.set_value(); };
    start(view);

    connection_from stray("127.0.0.3", view.own_port());
    ASSERT_TRUE(stray.connected());
    ASSERT_TRUE(name_server.wait_for_queries(1));
    name_server.release("sender.test");  // every address has this name from now on
    ASSERT_EQ(named.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(stray.closed_by_other_side());
    EXPECT_LT(send_content(sender, view.own_port()).count(), 2.0);

    expect_received(view);
    const std::string both =
        number("sender.test", stray.port()) + " (" + number("127.0.0.3", stray.port()) + ")";
    EXPECT_EQ(view.turned_away, std::vector<std::string>{both});
    EXPECT_EQ(view.last_shown, std::vector<std::string>{both});
}

}  // namespace
