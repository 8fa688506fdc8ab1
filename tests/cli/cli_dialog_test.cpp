#include <gtest/gtest.h>

#include <tuple>

#include "tests/cli/cli_support.h"

namespace {

std::vector<std::string> dialog_environment(const temp_folder& folder) {
    auto environment = folder.environment();
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    return environment;
}

std::string after(const std::optional<std::string>& line, const std::string& prefix) {
    return line ? line->substr(prefix.size()) : std::string();
}

class cli_and_dialog : public ::testing::TestWithParam<std::size_t> {};

// The dialog sends, halvik-cli receives on a machine without a screen.
TEST_P(cli_and_dialog, dialog_sends_to_the_program) {
    temp_folder folder;
    const bytes content = pattern_bytes(GetParam(), 11);
    write_bytes(folder / "source", content);

    child_process dialog({DIALOG_DRIVER_PATH, "send", (folder / "source").string()},
                         dialog_environment(folder));
    const std::string dialog_number = after(dialog.stdout_line("own: "), "own: ");
    ASSERT_NE(dialog_number, "") << dialog.err();

    child_process cli({cli_binary(), "receive", (folder / "target").string(), "--verbose"},
                      folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    ASSERT_TRUE(cli.stdout_shows("номер на изпращач: "));
    cli.write_stdin(dialog_number + "\n");
    ASSERT_TRUE(cli.stderr_line("чакам връзка от изпращача " + dialog_number)) << cli.err();

    dialog.write_stdin(cli_number + "\n");
    ASSERT_TRUE(dialog.stdout_line("done")) << dialog.out() << dialog.err();
    EXPECT_EQ(dialog.wait(), 0);
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_EQ(dialog.out().find("message: "), std::string::npos) << dialog.out();
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

// halvik-cli sends, the dialog receives.
TEST_P(cli_and_dialog, program_sends_to_the_dialog) {
    temp_folder folder;
    const bytes content = pattern_bytes(GetParam(), 12);
    write_bytes(folder / "source", content);

    child_process dialog({DIALOG_DRIVER_PATH, "receive", (folder / "target").string()},
                         dialog_environment(folder));
    const std::string dialog_number = after(dialog.stdout_line("own: "), "own: ");
    ASSERT_NE(dialog_number, "") << dialog.err();

    child_process cli({cli_binary(), "send", (folder / "source").string()}, folder.environment());
    const std::string cli_number = number_of(cli.stdout_line("твоят номер: ").value_or(""));
    ASSERT_NE(cli_number, "");
    dialog.write_stdin(cli_number + "\n");
    ASSERT_TRUE(dialog.stdout_line("waiting")) << dialog.out() << dialog.err();

    ASSERT_TRUE(cli.stdout_shows("номер на получател: "));
    cli.write_stdin(dialog_number + "\n");
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    ASSERT_TRUE(dialog.stdout_line("done")) << dialog.out() << dialog.err();
    EXPECT_EQ(dialog.wait(), 0);
    EXPECT_EQ(dialog.out().find("message: "), std::string::npos) << dialog.out();
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

INSTANTIATE_TEST_SUITE_P(sizes, cli_and_dialog,
                         ::testing::Values(std::size_t{0}, std::size_t{4097},
                                           std::size_t{3 * 1024 * 1024 + 5}));

}  // namespace
