#include <gtest/gtest.h>

#include "tests/cli/cli_support.h"

// The dialog side is the sessions' driver: one real dialog offscreen that takes "file PATH",
// "peer NUMBER" and "ok" on its standard input and reports "own NUMBER", "waiting",
// "message TEXT" and "done".

namespace {

std::vector<std::string> dialog_environment(const cli_folder& folder) {
    auto environment = folder.environment();
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    return environment;
}

std::string own_number_of_dialog(child_process& dialog) {
    const auto line = dialog.stdout_line("own ");
    return line ? line->substr(4) : std::string();
}

// Everything the dialog reported about its one run, up to "done".
std::string run_report(child_process& dialog) {
    const auto done = dialog.stdout_line("done");
    return done ? dialog.out() : "no end of the run: " + dialog.out() + dialog.err();
}

class cli_and_dialog : public ::testing::TestWithParam<std::size_t> {};

// The dialog sends, halvik-cli receives, as on a machine without a screen.
TEST_P(cli_and_dialog, dialog_sends_to_the_program) {
    cli_folder folder;
    const bytes content = pattern_bytes(GetParam(), 11);
    write_bytes(folder / "source", content);

    child_process dialog({DIALOG_DRIVER_PATH, "send"}, dialog_environment(folder));
    const std::string dialog_number = own_number_of_dialog(dialog);
    ASSERT_NE(dialog_number, "") << dialog.err();

    child_process cli({cli_binary(), "receive", (folder / "target").string(), "--verbose"},
                      folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    ASSERT_TRUE(cli.stderr_shows("номер на изпращач: "));
    cli.write_stdin(dialog_number + "\n");
    ASSERT_TRUE(cli.stderr_line("чакам връзка от изпращача " + dialog_number)) << cli.err();

    dialog.write_stdin("file " + (folder / "source").string() + "\npeer " + cli_number + "\nok\n");
    const std::string report = run_report(dialog);
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_NE(report.find("done"), std::string::npos) << report;
    EXPECT_EQ(report.find("message "), std::string::npos) << report;
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

// halvik-cli sends, the dialog receives.
TEST_P(cli_and_dialog, program_sends_to_the_dialog) {
    cli_folder folder;
    const bytes content = pattern_bytes(GetParam(), 12);
    write_bytes(folder / "source", content);

    child_process dialog({DIALOG_DRIVER_PATH, "receive"}, dialog_environment(folder));
    const std::string dialog_number = own_number_of_dialog(dialog);
    ASSERT_NE(dialog_number, "") << dialog.err();

    child_process cli({cli_binary(), "send", (folder / "source").string()}, folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    dialog.write_stdin("file " + (folder / "target").string() + "\npeer " + cli_number + "\nok\n");
    ASSERT_TRUE(dialog.stdout_line("waiting")) << dialog.out() << dialog.err();

    ASSERT_TRUE(cli.stderr_shows("номер на получател: "));
    cli.write_stdin(dialog_number + "\n");
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    const std::string report = run_report(dialog);
    EXPECT_NE(report.find("done"), std::string::npos) << report;
    EXPECT_EQ(report.find("message "), std::string::npos) << report;
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

INSTANTIATE_TEST_SUITE_P(sizes, cli_and_dialog,
                         ::testing::Values(std::size_t{0}, std::size_t{4097},
                                           std::size_t{3 * 1024 * 1024 + 5}));

// A failure reads the same at both ends: the dialog's receiver turns away a stranger, and
// the program reports what the dialog reports for the same cause.
TEST(cli_and_dialog_failures, a_sender_not_waited_for_reads_as_the_dialog_would_say) {
    cli_folder folder;
    write_bytes(folder / "source", pattern_bytes(100, 13));
    child_process dialog({DIALOG_DRIVER_PATH, "receive"}, dialog_environment(folder));
    const std::string dialog_number = own_number_of_dialog(dialog);
    ASSERT_NE(dialog_number, "");
    dialog.write_stdin("file " + (folder / "target").string() + "\npeer " + own_host() +
                       ":1\nok\n");
    ASSERT_TRUE(dialog.stdout_line("waiting")) << dialog.out() << dialog.err();

    child_process cli({cli_binary(), "send", (folder / "source").string(), "--to", dialog_number},
                      folder.environment());
    EXPECT_EQ(cli.wait(), 4);
    // The dialog's message, then what the program could tell of the connection: closed or
    // reset, as the turning away met the header, before the size was acknowledged.
    EXPECT_EQ(cli.err().rfind("грешка в комуникацията\nhalvik-cli: получателят ", 0), 0u)
        << cli.err();
    EXPECT_NE(cli.err().find(" връзката, без да потвърди размера на файла (100 байта): или "
                             "чака друг номер на изпращач"),
              std::string::npos)
        << cli.err();
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

// A dialog and the program with different start values (the dialog's the built-in one): the
// receiver, whichever it is, refuses the size it decodes, and neither end succeeds or waits.
class cli_and_dialog_start_values_differ : public ::testing::TestWithParam<std::size_t> {};

TEST_P(cli_and_dialog_start_values_differ, the_receive_dialog_refuses_the_header) {
    cli_folder folder;
    write_start_value(folder, private_start_value);
    write_bytes(folder / "source", pattern_bytes(GetParam(), 14));
    write_bytes(folder / "target", pattern_bytes(400, 15));

    child_process dialog({DIALOG_DRIVER_PATH, "receive"}, dialog_environment(folder));
    const std::string dialog_number = own_number_of_dialog(dialog);
    ASSERT_NE(dialog_number, "") << dialog.err();
    child_process cli({cli_binary(), "send", (folder / "source").string()}, folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    dialog.write_stdin("file " + (folder / "target").string() + "\npeer " + cli_number + "\nok\n");
    ASSERT_TRUE(dialog.stdout_line("waiting")) << dialog.out() << dialog.err();
    ASSERT_TRUE(cli.stderr_shows("номер на получател: "));
    cli.write_stdin(dialog_number + "\n");

    EXPECT_EQ(cli.wait(), 4);
    EXPECT_NE(cli.err().find("грешка в комуникацията"), std::string::npos) << cli.err();
    const std::string report = run_report(dialog);
    EXPECT_NE(report.find("message грешка при записа на данни във файла\ndone"), std::string::npos)
        << report;
    EXPECT_EQ(read_bytes(folder / "target"), pattern_bytes(400, 15));
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"config", "source", "system-config", "target"}));
}

TEST_P(cli_and_dialog_start_values_differ, the_send_dialog_never_hears_of_a_success) {
    cli_folder folder;
    write_start_value(folder, private_start_value);
    write_bytes(folder / "source", pattern_bytes(GetParam(), 16));
    write_bytes(folder / "target", pattern_bytes(400, 17));

    child_process dialog({DIALOG_DRIVER_PATH, "send"}, dialog_environment(folder));
    const std::string dialog_number = own_number_of_dialog(dialog);
    ASSERT_NE(dialog_number, "") << dialog.err();
    child_process cli({cli_binary(), "receive", (folder / "target").string(), "--from",
                       dialog_number, "--verbose"},
                      folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    ASSERT_TRUE(cli.stderr_line("чакам връзка от изпращача " + dialog_number)) << cli.err();
    dialog.write_stdin("file " + (folder / "source").string() + "\npeer " + cli_number + "\nok\n");

    const std::string report = run_report(dialog);
    EXPECT_NE(report.find("message грешка в комуникацията\ndone"), std::string::npos) << report;
    EXPECT_EQ(cli.wait(), 3);
    EXPECT_NE(cli.err().find("вероятно се различават"), std::string::npos) << cli.err();
    EXPECT_EQ(read_bytes(folder / "target"), pattern_bytes(400, 17));
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"config", "source", "system-config", "target"}));
}

INSTANTIATE_TEST_SUITE_P(sizes, cli_and_dialog_start_values_differ,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                           std::size_t{4096}, std::size_t{4097},
                                           std::size_t{100000}, std::size_t{8} << 20),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
