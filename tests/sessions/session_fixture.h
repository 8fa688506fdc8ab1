#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sessions/loopback.h"
#include "tests/sessions/recording_view.h"

// A temporary folder holding an existing target with known content, and loopback brought up
// when the test runs in a network namespace of its own.
class session_test : public testing::Test {
  protected:
    void SetUp() override {
        bring_loopback_up_if_isolated();
        write_bytes(folder.path() / "target", existing);
    }

    std::u16string target() const { return folder.file("target"); }

    // The target path holds exactly what it held before the run, and nothing else is left.
    void expect_target_untouched() const {
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});
        EXPECT_EQ(read_bytes(folder.path() / "target"), existing);
    }

    temp_folder folder;
    const std::vector<unsigned char> existing = pattern_bytes(300, 7);
};

// The events of a run that ends before it touches the network, showing message.
inline std::vector<std::string> events_of_a_run_refused_at_once(const std::string& message) {
    return {"began", "ended", "message " + message};
}

// True when the run began first, and ended once, after every renewal and progress reset, with
// only messages_after messages after that.
inline bool ends_with_run_ended(const std::vector<std::string>& events,
                                std::size_t messages_after) {
    if (events.size() < 2 + messages_after || events.front() != "began") return false;
    const auto end = events.end() - static_cast<long>(1 + messages_after);
    if (*end != "ended" || std::count(events.begin(), events.end(), "ended") != 1) return false;
    return std::all_of(end + 1, events.end(),
                       [](const std::string& event) { return event.starts_with("message "); });
}
