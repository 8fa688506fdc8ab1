// The name form of an own number, looked up on the side. The tests with a held name server
// need network and mount namespaces of their own (ctest starts session_tests under
// with_own_loopback -m): there every host lookup goes to that server, which answers when told.
#include "sessions/own_name_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/silent_resolver.h"
#include "tests/sessions/held_name_server.h"
#include "tests/sessions/loopback.h"

namespace {

constexpr auto generous = std::chrono::seconds(10);
const socket_end loopback{u"127.0.0.1", 4321};

// The answers each lookup got, recorded on the lookups' threads.
class answers {
  public:
    // The returned callback keeps a pointer to this object, so the object must outlive every
    // lookup given one. Answers are appended rather than overwritten, which lets a test see a
    // second answer as a size of 2.
    own_name_lookup::answer to(int lookup) {
        return [this, lookup](const std::optional<socket_end>& named) {
            std::lock_guard lock(mutex_);
            got_[lookup].push_back(named);
            arrived_.notify_all();
        };
    }
    // The condition is tested under the lock before any waiting, so an answer that came earlier is
    // not missed. Returns false after ten seconds without one.
    bool wait_for(int lookup) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, generous, [&] { return got_.count(lookup) > 0; });
    }
    std::vector<std::optional<socket_end>> of(int lookup) {
        std::lock_guard lock(mutex_);
        // Plain indexing would insert an empty list for a lookup without answers, and wait_for,
        // which only looks for the key, would then report an answer that never came.
        return got_.count(lookup) ? got_[lookup] : std::vector<std::optional<socket_end>>{};
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<int, std::vector<std::optional<socket_end>>> got_;
};

// Called before answers are counted: once no lookup runs, no late answer can change the count.
void expect_no_lookup_running() {
    EXPECT_TRUE(own_name_lookup::wait_until_none_running(generous));
    EXPECT_EQ(own_name_lookup::running(), 0);
}

TEST(own_name_lookup, a_loopback_number_is_answered_once_as_the_name_service_names_it) {
    bring_loopback_up_if_isolated();
    answers got;
    {
        own_name_lookup lookup;
        lookup.start(loopback, got.to(0));
        ASSERT_TRUE(got.wait_for(0));
    }
    expect_no_lookup_running();
    const auto answered = got.of(0);
    ASSERT_EQ(answered.size(), 1u);
    // Where the name service gives back only the dotted form, there is no separate name to report
    // and the answer is empty.
    if (loopback_host() == loopback.host) {
        EXPECT_FALSE(answered[0].has_value());
    } else {
        ASSERT_TRUE(answered[0].has_value());
        EXPECT_EQ(answered[0]->host, loopback_host());
        EXPECT_EQ(answered[0]->port, loopback.port);
    }
}

class held_lookup : public testing::Test {
  protected:
    // A skip here leaves both optionals empty, and TearDown still runs, which is why it tests
    // server_ before using it. The resolver's files are replaced first, then the server starts;
    // TearDown undoes them in reverse.
    void SetUp() override {
        if (!in_namespaces_of_its_own())
            GTEST_SKIP() << "needs network and mount namespaces of its own";
        bring_loopback_up_if_isolated();
        files_.emplace();
        server_.emplace();
    }
    void TearDown() override {
        // A lookup still held would wait for the server's time-out.
        if (server_) server_->release(std::nullopt);
        // Lookups must end before the server and the files go, and before got_ is destroyed, since
        // their callbacks write to it.
        own_name_lookup::wait_until_none_running(generous);
        server_.reset();
        files_.reset();
    }

    std::optional<silent_resolver_files> files_;
    std::optional<held_name_server> server_;
    answers got_;
};

// One case: what the server replies for the address, and the host the lookup should then report.
// An empty server_says means the address has no name; an empty shown means the answer carries
// nothing.
struct naming {
    const char* what;
    std::optional<std::string> server_says;
    std::optional<std::u16string> shown;
};

// GoogleTest finds this by its name and uses it to print the parameter in its output.
void PrintTo(const naming& c, std::ostream* os) {
    *os << c.what;
}

class named_by_the_server : public held_lookup, public testing::WithParamInterface<naming> {};

TEST_P(named_by_the_server, the_answer_is_the_name_form_or_nothing) {
    own_name_lookup lookup;
    lookup.start(loopback, got_.to(0));
    // Without this wait the next checks would prove little: got_ would be empty simply because the
    // lookup had not reached the server yet.
    ASSERT_TRUE(server_->wait_for_queries(1));
    EXPECT_EQ(own_name_lookup::running(), 1);
    EXPECT_TRUE(got_.of(0).empty());  // the name server still holds it

    server_->release(GetParam().server_says);
    ASSERT_TRUE(got_.wait_for(0));
    expect_no_lookup_running();
    const auto answered = got_.of(0);
    ASSERT_EQ(answered.size(), 1u);
    if (!GetParam().shown) {
        EXPECT_FALSE(answered[0].has_value());
    } else {
        ASSERT_TRUE(answered[0].has_value());
        EXPECT_EQ(answered[0]->host, *GetParam().shown);
        EXPECT_EQ(answered[0]->port, loopback.port);
    }
}

INSTANTIATE_TEST_SUITE_P(own_name_lookup, named_by_the_server,
                         testing::Values(naming{"a_name", "pc7.example", u"pc7.example"},
                                         naming{"no_name", std::nullopt, std::nullopt},
                                         // The dotted form again is no name of its own.
                                         naming{"the_dotted_form", "127.0.0.1", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.what); });

// What, while the name server holds the first lookup, makes its answer stale.
enum class staling { later_start, drop, end_of_the_object };

// The texts become parts of test names, so they keep to letters, digits and underscores.
const char* name_of(staling how) {
    switch (how) {
        case staling::later_start:
            return "a_later_start";
        case staling::drop:
            return "drop";
        case staling::end_of_the_object:
            return "the_end_of_the_object";
    }
    return "";
}

void PrintTo(staling how, std::ostream* os) {
    *os << name_of(how);
}

class made_stale : public held_lookup, public testing::WithParamInterface<staling> {};

TEST_P(made_stale, the_stale_answer_never_comes) {
    // Held in an optional so that one of the cases can destroy the object in the middle of its
    // lookup.
    std::optional<own_name_lookup> lookup(std::in_place);
    lookup->start(loopback, got_.to(0));
    ASSERT_TRUE(server_->wait_for_queries(1));
    switch (GetParam()) {
        case staling::later_start:
            lookup->start(loopback, got_.to(1));
            // The second query shows that the later lookup is held as well. The release then
            // answers both, and only lookup 1 may report.
            ASSERT_TRUE(server_->wait_for_queries(2));
            break;
        case staling::drop:
            lookup->drop();
            break;
        case staling::end_of_the_object:
            lookup.reset();
            break;
    }

    // A usable name is given on purpose: lookup 0 would have something to report, so its silence
    // can only come from having been made stale.
    server_->release("pc7.example");
    if (GetParam() == staling::later_start) {
        ASSERT_TRUE(got_.wait_for(1));
        EXPECT_EQ(got_.of(1).size(), 1u);
    }
    // This order matters: checking for emptiness while a lookup still ran could miss an answer
    // about to arrive.
    expect_no_lookup_running();
    EXPECT_TRUE(got_.of(0).empty());
}

INSTANTIATE_TEST_SUITE_P(own_name_lookup, made_stale,
                         testing::Values(staling::later_start, staling::drop,
                                         staling::end_of_the_object),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
