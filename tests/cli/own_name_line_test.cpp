// halvik-cli's line with the own number's name form, in this process, against a name server
// that holds each query until the test releases it. Needs network and mount namespaces of its
// own (ctest starts it through with_own_loopback -m).
#include "cli/own_name_line.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "sessions/own_name_lookup.h"
#include "tests/platform/silent_resolver.h"
#include "tests/sessions/held_name_server.h"
#include "tests/support/loopback_up.h"

namespace {

// An upper limit for waits that should end much sooner; it only has to outlast a slow machine.
constexpr auto generous = std::chrono::seconds(10);
// The port comes back in the printed line: the name pc7.example with 4321 gives pc7.example:4321.
const socket_end loopback{u"127.0.0.1", 4321};

// Standard error goes into memory while this lives.
class captured_stderr {
  public:
    // Flushing first sends text already buffered to the real standard error, not into the capture.
    // After dup2, descriptor 2 refers to the memory file by itself, so closing the first
    // descriptor does not end the capture.
    captured_stderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int memory = memfd_create("stderr", MFD_CLOEXEC);
        EXPECT_GE(memory, 0);
        dup2(memory, 2);
        close(memory);
    }
    ~captured_stderr() {
        // Text still buffered belongs to the capture, so it must leave before descriptor 2 points
        // back to the saved one.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    captured_stderr(const captured_stderr&) = delete;
    captured_stderr& operator=(const captured_stderr&) = delete;

    std::string text() const {
        std::fflush(stderr);
        std::string text;
        char piece[256];
        for (off_t at = 0;;) {
            // pread takes its own offset and leaves the file's position alone, so later writes
            // still land at the end. A plain read would start at that position and find nothing.
            // The loop goes on from at until no bytes come back.
            const ssize_t got = pread(2, piece, sizeof piece, at);
            if (got <= 0) return text;
            text.append(piece, static_cast<std::size_t>(got));
            at += got;
        }
    }

  private:
    int saved_ = -1;
};

class own_name_line_test : public testing::Test {
  protected:
    void SetUp() override {
        // A skip leaves the optional members empty, and TearDown still runs afterwards, which is
        // why it tests server_ before using it.
        if (!in_namespaces_of_its_own())
            GTEST_SKIP() << "needs network and mount namespaces of its own";
        bring_loopback_up_if_isolated();
        files_.emplace();
        server_.emplace();
        captured_.emplace();
    }
    void TearDown() override {
        // The order matters: releasing the server lets a query still held come to an end, then the
        // wait sees the lookup out, and only then do the capture, the server and the resolver
        // files go. Ending the capture earlier could let a late line reach the real standard
        // error.
        if (server_) server_->release(std::nullopt);
        own_name_lookup::wait_until_none_running(generous);
        captured_.reset();
        server_.reset();
        files_.reset();
    }
    std::string shown() const { return captured_->text(); }

    std::optional<silent_resolver_files> files_;
    std::optional<held_name_server> server_;
    std::optional<captured_stderr> captured_;
};

TEST_F(own_name_line_test, settle_waits_for_the_line) {
    own_name_line line;
    line.start(loopback);
    // Once the query has arrived the lookup is known to be under way and held, so the empty text
    // below shows that nothing is printed ahead of the answer.
    ASSERT_TRUE(server_->wait_for_queries(1));
    EXPECT_EQ(shown(), "");

    server_->release("pc7.example");
    line.settle(generous, [] { return false; });
    EXPECT_EQ(shown(), "твоят номер по име: pc7.example:4321\n");
}

TEST_F(own_name_line_test, no_name_no_line) {
    own_name_line line;
    line.start(loopback);
    ASSERT_TRUE(server_->wait_for_queries(1));
    server_->release(std::nullopt);
    line.settle(generous, [] { return false; });
    // Checks the text only after the lookup has ended, so that a line printed late would be caught
    // too.
    EXPECT_TRUE(own_name_lookup::wait_until_none_running(generous));
    EXPECT_EQ(shown(), "");
}

// Without a lookup under way there is nothing to wait for: stop() is asked once at most.
TEST_F(own_name_line_test, settle_waits_for_nothing_when_no_line_can_come) {
    // First a line that was never started, then one started and sealed while its query is still
    // held.
    for (const bool started : {false, true}) {
        own_name_line line;
        if (started) {
            line.start(loopback);
            ASSERT_TRUE(server_->wait_for_queries(1));
            line.seal();
        }
        int asked = 0;
        // The callback answers false the first time and true the second. If settle kept waiting,
        // asked would reach 2 and the check below would fail, without the full ten seconds
        // passing.
        line.settle(generous, [&asked] { return ++asked > 1; });
        EXPECT_LE(asked, 1) << "started: " << started;
    }
}

// What ends the line's chance, while the name server still holds the lookup.
enum class ending { seal, stopped_settle, end_of_the_line };

// Serves both the failure messages and the test names, so the texts must stay valid as parts of a
// test name.
const char* name_of(ending how) {
    switch (how) {
        case ending::seal:
            return "seal";
        case ending::stopped_settle:
            return "stopped_settle";
        case ending::end_of_the_line:
            return "end_of_the_line";
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// a raw value.
void PrintTo(ending how, std::ostream* os) {
    *os << name_of(how);
}

class line_ended : public own_name_line_test, public testing::WithParamInterface<ending> {};

TEST_P(line_ended, a_late_answer_prints_nothing) {
    // Held in an optional so that one case can destroy the line while its lookup is still running.
    std::optional<own_name_line> line(std::in_place);
    line->start(loopback);
    ASSERT_TRUE(server_->wait_for_queries(1));
    switch (GetParam()) {
        case ending::seal:
            line->seal();
            break;
        case ending::stopped_settle:
            // A callback that is true at once makes settle give up while the answer is still held
            // back.
            line->settle(generous, [] { return true; });
            break;
        case ending::end_of_the_line:
            line.reset();
            break;
    }
    server_->release("pc7.example");
    // Without this wait, empty text could merely mean that the answer had not been handled yet.
    EXPECT_TRUE(own_name_lookup::wait_until_none_running(generous));
    EXPECT_EQ(shown(), "");
}

INSTANTIATE_TEST_SUITE_P(own_name_line, line_ended,
                         testing::Values(ending::seal, ending::stopped_settle,
                                         ending::end_of_the_line),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
