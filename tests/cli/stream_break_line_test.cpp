/*
 * Checks the line a user reads when a transfer breaks off, built from the side that speaks, the
 * cause and the progress made. Each row is passed straight to stream_break_line and the result
 * compared whole, so no connection is needed.
 */
#include "cli/stream_break_line.h"

#include <gtest/gtest.h>

#include "platform/socket_errors.h"

namespace {

// The breaks a test cannot bring about between real processes in a moment: a connection left
// unanswered for a minute, a network that fails under it, a file that shrinks while it is
// sent.
struct break_case {
    const char* name;
    // The side that speaks: true makes the line name the sender as the silent one, false the
    // receiver.
    bool receiving;
    stream_break why;
    // Whether the size was confirmed, then the bytes done and the total: {true, 8192, 100000}
    // gives "8192 от 100000", while false leaves the numbers out.
    transfer_so_far so_far;
    const char* line;
};

class stream_break_line_test : public ::testing::TestWithParam<break_case> {};

TEST_P(stream_break_line_test, says_what_happened_and_how_far_the_file_got) {
    const break_case& c = GetParam();
    // The path shows only in the file_shrinking line and the 60 seconds only in the two timeout
    // lines.
    EXPECT_EQ(stream_break_line(c.receiving, c.why, c.so_far, "/x/file", 60), c.line);
}

using cause = stream_break::cause;

// The timeout rows share one cause and differ in side and progress.
INSTANTIATE_TEST_SUITE_P(
    breaks, stream_break_line_test,
    ::testing::Values(
        break_case{"no_answer_at_the_sender",
                   false,
                   {cause::socket_error, WSAETIMEDOUT},
                   {true, 8192, 100000},
                   "получателят не отговаря от 60 s; връзката е прекъсната след 8192 от 100000 "
                   "байта"},
        break_case{"no_answer_before_the_size",
                   true,
                   {cause::socket_error, WSAETIMEDOUT},
                   {false, 0, 0},
                   "изпращачът не отговаря от 60 s; връзката е прекъсната, преди размерът на "
                   "файла да бъде потвърден"},
        break_case{"network_failing",
                   true,
                   {cause::socket_error, WSAEHOSTUNREACH},
                   {true, 4096, 10000},
                   "връзката прекъсна след 4096 от 10000 байта: No route to host"},
        break_case{"file_shrinking",
                   false,
                   {cause::file_short, 0},
                   {true, 4096, 10000},
                   "/x/file: файлът стана по-къс от 10000 байта, докато се изпращаше"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
