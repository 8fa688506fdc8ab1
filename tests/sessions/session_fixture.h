#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ids/resource_ids.h"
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

// The steps every run starts with, on the dialog whose number edit and label are given.
inline std::vector<std::string> begin_events(int edit, int label) {
    return {enable_event(IDOK, false),
            "update 1",
            "update 0",
            show_event(edit, false),
            show_event(label, true),
            enable_event(label, false),
            enable_event(idc_own_label, false),
            enable_event(idc_file_label, false)};
}

inline std::vector<std::string> end_events(int label) {
    return {enable_event(label, true), enable_event(idc_own_label, true),
            enable_event(idc_file_label, true), enable_event(IDOK, true)};
}

// The steps of a run that ends before it touches the network, showing message.
inline std::vector<std::string> events_of_a_run_refused_at_once(int edit, int label,
                                                                const std::string& message) {
    auto events = begin_events(edit, label);
    for (const auto& event : end_events(label)) events.push_back(event);
    events.push_back("message " + message);
    return events;
}

// True when the end events stand together, in order, after every renewal and progress reset.
inline bool ends_with_controls_enabled(const std::vector<std::string>& events, int label,
                                       std::size_t messages_after) {
    const auto tail = end_events(label);
    if (events.size() < tail.size() + messages_after) return false;
    const auto start = events.end() - static_cast<long>(tail.size() + messages_after);
    return std::equal(tail.begin(), tail.end(), start);
}
