#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace {

constexpr unsigned nobody = 65534;

struct unwritable_case {
    const char* name;
    bool as_another_user;  // root may write anywhere; the program then runs as nobody
    const char* reason;    // the system's words in the C locale, or the program's
};

class cli_unwritable_target : public ::testing::TestWithParam<unwritable_case> {};

// A target that cannot be created or replaced is told before the own number, with the
// reason, and nothing is asked, opened or changed.
TEST_P(cli_unwritable_target, fails_before_the_own_number_with_the_reason) {
    const unwritable_case& c = GetParam();
    if (c.as_another_user && (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")))
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    cli_folder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    std::filesystem::create_directory(folder / "folder");
    write_bytes(folder / "read_only", pattern_bytes(10, 1));
    std::filesystem::create_directory(folder / "locked");
    const auto sticky = folder / "sticky";
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    write_bytes(sticky / "target", pattern_bytes(10, 1));
    ASSERT_EQ(::chmod((sticky / "target").c_str(), 0666), 0);
    if (c.as_another_user) {
        ASSERT_EQ(::chown(sticky.c_str(), 1236, 1236), 0);
        ASSERT_EQ(::chown((sticky / "target").c_str(), 1234, 1234), 0);
    }
    const std::map<std::string, std::filesystem::path> paths{
        {"folder", folder / "folder"},
        {"missing_folder", folder / "absent" / "target"},
        {"no_write_permission", folder / "read_only"},
        {"folder_without_write_permission", folder / "locked" / "target"},
        {"sticky_folder", sticky / "target"}};
    const std::filesystem::path target = paths.at(c.name);
    const bool existed = std::filesystem::is_regular_file(target);

    std::vector<std::string> argv;
    if (c.as_another_user)
        argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody),
                "--regid=" + std::to_string(nobody), "--clear-groups"};
    argv.insert(argv.end(),
                {cli_binary(), "receive", target.string(), "--from", own_host() + ":1"});
    std::vector<std::string> environment = folder.environment();
    environment.push_back("LC_ALL=C");
    child_process receiver(argv, environment);
    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_EQ(receiver.err(), "грешка при отварянето на файла\nhalvik-cli: " + target.string() +
                                  ": " + c.reason + "\n");
    EXPECT_EQ(receiver.out(), "");
    if (existed) {
        EXPECT_EQ(read_bytes(target), pattern_bytes(10, 1));
    } else if (std::string(c.name) != "folder") {
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "locked"));
}

INSTANTIATE_TEST_SUITE_P(
    targets, cli_unwritable_target,
    ::testing::Values(
        unwritable_case{"folder", false, "Is a directory"},
        unwritable_case{"missing_folder", false, "No such file or directory"},
        unwritable_case{"no_write_permission", true, "Permission denied"},
        unwritable_case{"folder_without_write_permission", true, "Permission denied"},
        unwritable_case{
            "sticky_folder", true,
            "в тази папка само собственикът на файла или на папката може да го замени"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason in the user's language where the C library has it, in UTF-8 whatever the
// locale's character set.
TEST(cli_unwritable_target_reason, is_in_the_users_language) {
    if (!std::filesystem::exists("/usr/share/locale/bg/LC_MESSAGES/libc.mo"))
        GTEST_SKIP() << "the C library's Bulgarian texts are not installed (libc-l10n)";
    cli_folder folder;
    const auto target = folder / "absent" / "target";
    std::vector<std::string> environment = folder.environment();
    environment.insert(environment.end(), {"LC_ALL=C.UTF-8", "LANGUAGE=bg"});
    child_process receiver({cli_binary(), "receive", target.string(), "--from", own_host() + ":1"},
                           environment);
    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_EQ(receiver.err(), "грешка при отварянето на файла\nhalvik-cli: " + target.string() +
                                  ": Няма такъв файл или директория\n");
}

// A pipe's reader cannot be known without opening it, which the look before the run must not
// do: the run finds out, and says so.
TEST(cli_unwritable_target_reason, a_pipe_without_a_reader_is_told_by_the_run) {
    cli_folder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    child_process receiver({cli_binary(), "receive", fifo.string(), "--from", own_host() + ":1"},
                           folder.environment());
    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_EQ(receiver.err(), "грешка при отварянето на файла\nhalvik-cli: " + fifo.string() +
                                  ": никой не чете от канала\n");
}

// At the prompt a number that nothing can match or reach is refused with a line of its own
// and asked for again; the next good one is taken.
TEST(cli_prompt_number, that_is_no_host_and_port_is_asked_again) {
    cli_folder folder;
    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--verbose"},
                           folder.environment());
    ASSERT_TRUE(receiver.stdout_line("твоят номер: "));
    const std::string good = own_host() + ":40999";
    receiver.write_stdin("hello world\n10.77.0.1\n10.77.0.1:153337\n  " + good + "\n");
    ASSERT_TRUE(receiver.stderr_line("чакам връзка от изпращача " + good)) << receiver.err();
    const std::string& said = receiver.err();
    for (const char* typed : {"hello world", "10.77.0.1", "10.77.0.1:153337"})
        EXPECT_NE(said.find(std::string("halvik-cli: „") + typed +
                            "“ не е номер ХОСТ:ПОРТ с порт от 1 до 65535\n"),
                  std::string::npos)
            << said;
    std::size_t prompts = 0;
    for (std::size_t at = 0; (at = said.find("номер на изпращач: ", at)) != std::string::npos; ++at)
        ++prompts;
    EXPECT_EQ(prompts, 4u) << said;
    receiver.send_signal(SIGINT);
    EXPECT_EQ(receiver.wait(), 130);
}

}  // namespace
