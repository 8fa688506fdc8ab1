/*
 * Runs the new-start-value command as a child process and compares its exit code, standard output,
 * standard error and the settings files on disk. Without --write the fresh value is just printed;
 * with --write it also goes into the user's halvik.conf under config_home(), unless a private
 * value is already in force or the file's sections would hide the new one. Every test takes its
 * own cli_folder and hands its environment to the child, so the held files must be in place before
 * the child starts. printed_value() waits for the child's end and must come before a look at what
 * it wrote.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/keystream.h"
#include "tests/cli/cli_support.h"

namespace {

// Serves twice: as the directory that holds halvik.conf and, with ".conf" added, as the name of
// the organisation's own file beside that directory.
const std::string organisation = "Local AppWizard-Generated Applications";

// Reads in binary so that line ends are compared as they are. A file that cannot be opened gives
// an empty string, which then fails the comparison with the expected text.
std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The printed line: 64 hexadecimal digits that the setting's parser takes.
std::string printed_value(child_process& cli) {
    // The exit is awaited first, so that the output looked at below is complete.
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    const std::string& out = cli.out();
    EXPECT_EQ(out.size(), 65u) << out;
    // An EXPECT does not leave the function, and an ASSERT cannot be used in one that returns a
    // value. Hence the explicit return: output of the wrong length gives an empty value and is not
    // parsed.
    if (out.size() != 65u || out.back() != '\n') return {};
    const std::string value = out.substr(0, 64);
    EXPECT_TRUE(parse_start_value(value).value) << value;
    return value;
}

TEST(cli_new_start_value, prints_a_fresh_valid_value_and_writes_nothing) {
    cli_folder folder;
    child_process first({cli_binary(), "new-start-value"}, folder.environment());
    child_process second({cli_binary(), "new-start-value"}, folder.environment());
    const std::string a = printed_value(first), b = printed_value(second);
    // Two runs in the same empty configuration must differ, which a fixed or stored value would
    // not.
    EXPECT_NE(a, b);
    EXPECT_EQ(first.err(), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.config_home()));
}

// --write makes the file for its owner only; the program then runs with the value, without
// a warning.
TEST(cli_new_start_value, write_stores_it_for_the_owner_only_and_it_is_used) {
    cli_folder folder;
    child_process cli({cli_binary(), "new-start-value", "--write"}, folder.environment());
    const std::string value = printed_value(cli);
    const auto file = folder.config_home() / organisation / "halvik.conf";
    // The note about the file goes to standard error, so standard output holds the bare value,
    // ready for copying.
    EXPECT_EQ(cli.err(), "halvik-cli: записана в " + file.string() + "\n");
    EXPECT_EQ(text_of(file), "[keystream]\nstart_value=" + value + "\n");
    using std::filesystem::perms;
    // The mask keeps the nine permission bits and drops set-id and sticky bits; what is left must
    // be exactly 0600, and 0700 for the directory below.
    EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & perms::all,
              perms::owner_all);

    // Reaching the file check shows the setting was taken (an invalid one stops at 2).
    child_process sender({cli_binary(), "send", (folder / "absent").string()},
                         folder.environment());
    EXPECT_EQ(sender.wait(), 3);
    EXPECT_EQ(sender.err().find("внимание"), std::string::npos) << sender.err();
}

TEST(cli_new_start_value, write_replaces_the_old_value_and_keeps_the_rest) {
    cli_folder folder;
    const auto file = folder.config_home() / organisation / "halvik.conf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        << "[transfer]\nchunks_in_flight=64\n[keystream]\nstart_value=OLD\n";
    // Starts out readable by everyone, so the check for 0600 at the end shows that a rewrite
    // narrows the rights instead of keeping the old ones.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    child_process cli({cli_binary(), "new-start-value", "--write"}, folder.environment());
    const std::string value = printed_value(cli);
    EXPECT_EQ(text_of(file),
              "[transfer]\nchunks_in_flight=64\n[keystream]\nstart_value=" + value + "\n");
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
}

// With [keystream/a] in the file, whether start_value is seen depends on the order of reading. The
// command then exits with 3, prints no value and leaves every byte of the file as it was.
TEST(cli_new_start_value, write_leaves_a_file_alone_that_would_hide_the_value) {
    cli_folder folder;
    const auto file = folder.config_home() / organisation / "halvik.conf";
    std::filesystem::create_directories(file.parent_path());
    const std::string odd = "[keystream]\nstart_value=1\n[keystream/a]\nx=1\n";
    std::ofstream(file, std::ios::binary) << odd;
    child_process cli({cli_binary(), "new-start-value", "--write"}, folder.environment());
    EXPECT_EQ(cli.wait(), 3);
    EXPECT_EQ(cli.out(), "");
    // rfind with position 0 tests for a prefix: the message must begin with the file's path, while
    // the wording of the reason is left open.
    EXPECT_EQ(cli.err().rfind("halvik-cli: " + file.string() + ": ", 0), 0u) << cli.err();
    EXPECT_EQ(text_of(file), odd);
}

struct held_case {
    const char* name;
    const char* where;  // "user" (the file --write writes), "organisation" or "system"
    std::string value;
    bool kept;  // a private value in force, which the other machine may share
};

// Found by GoogleTest through the argument's type; without it a failure would print the raw bytes
// of the struct.
void PrintTo(const held_case& c, std::ostream* os) {
    *os << c.name;
}

class cli_new_start_value_over : public ::testing::TestWithParam<held_case> {};

// --write over a value that the settings hold already: a private one in force stays unless
// --force is given, and the line names the file that holds it; anything else is replaced.
TEST_P(cli_new_start_value_over, a_held_value_stays_unless_forced) {
    cli_folder folder;
    const std::string where = GetParam().where;
    const auto user_file = folder.config_home() / organisation / "halvik.conf";
    // The held value lies in one of three places, but --write has a single destination, user_file.
    // The two paths are the same just for "user".
    const auto held_file = where == "user" ? user_file
                           : where == "organisation"
                               ? folder.config_home() / (organisation + ".conf")
                               : folder / "system-config" / organisation / "halvik.conf";
    const std::string held = "[keystream]\nstart_value=" + GetParam().value + "\n";
    std::filesystem::create_directories(held_file.parent_path());
    std::ofstream(held_file, std::ios::binary) << held;
    std::filesystem::permissions(held_file, std::filesystem::perms(0600));

    child_process cli({cli_binary(), "new-start-value", "--write"}, folder.environment());
    // The replaced cases both hold their value in the user's file, so its whole text must now be
    // the new section.
    if (!GetParam().kept) {
        const std::string value = printed_value(cli);
        EXPECT_EQ(text_of(user_file), "[keystream]\nstart_value=" + value + "\n");
        return;
    }
    EXPECT_EQ(cli.wait(), 2);
    EXPECT_EQ(cli.out(), "");  // no value to paste on the other machine
    EXPECT_EQ(cli.err(), "halvik-cli: " + held_file.string() +
                             ": вече има друга частна начална стойност, която другата машина "
                             "навярно използва; нищо не е записано (--force я заменя)\n");
    EXPECT_EQ(text_of(held_file), held);
    // A refusal must not leave a new user file behind either, since that file would take
    // precedence over the one holding the value.
    if (where != "user") {
        EXPECT_FALSE(std::filesystem::exists(user_file));
    }

    child_process forced({cli_binary(), "new-start-value", "--write", "--force"},
                         folder.environment());
    const std::string value = printed_value(forced);
    EXPECT_EQ(text_of(user_file), "[keystream]\nstart_value=" + value + "\n");
    // --force writes to the user's file even when the old value lies elsewhere; the other file
    // stays as it was and is merely overridden.
    if (where != "user") {
        EXPECT_EQ(text_of(held_file), held);
    }
}

// Not the built-in value: the pi digits turned round.
const std::string private_value =
    "13198A2E03707344A4093822299F31D0082EFA98EC4E6C89243F6A8885A308D3";

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    values, cli_new_start_value_over,
    ::testing::Values(
        held_case{"private_in_the_user_file", "user", private_value, true},
        held_case{"private_in_the_organisation_file", "organisation", private_value, true},
        held_case{"private_in_a_system_file", "system", private_value, true},
        held_case{"the_built_in_value", "user", format_start_value(default_start_value()), false},
        // Refused by the parser now (its keystream repeats every 3 bytes):
        // no transfer runs with it.
        held_case{"a_value_that_barely_scrambles", "user", "28" + std::string(62, '0'), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
