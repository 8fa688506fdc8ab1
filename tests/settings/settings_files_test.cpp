/*
 * Asks which of several settings files decides a key, and takes Qt's answer as the right one.
 * settings_files turns the user's folder, the home folder and the list of system folders into
 * paths in order of rank, and read_setting looks through them for the key. Qt gets the same values
 * as environment variables of the probe program, run anew for each question so that it starts with
 * nothing read. What the reader found is put in the probe's one-line form and the two lines are
 * compared; the last test compares paths in place of values.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/text.h"
#include "settings/settings_files.h"
#include "settings/settings_reader.h"
#include "tests/cli/cli_support.h"

namespace {

// Has to be the name the probe gives to setOrganizationName, or Qt would look for its files
// elsewhere.
const std::string organisation = "Local AppWizard-Generated Applications";

// Where a file goes: the user's folder or one of two system folders, the program's file or
// the organisation's.
struct placed_file {
    std::string folder;  // "user", "a" or "b"
    std::string which;   // "app" or "org"
    // The content <folder> is a mark, not text to write: it puts a folder at the file's path.
    std::string content;
};

struct order_case {
    const char* name;
    std::vector<placed_file> files;
    std::string dirs = "{a}:{b}";  // XDG_CONFIG_DIRS, {a} and {b} the two system folders
    bool user_by_home = false;     // the user's folder from HOME, XDG_CONFIG_HOME empty
    // The first file holds the key where Qt finds it or not depending on what it read
    // before: our reader refuses it there and looks no further.
    bool refused_in_first_file = false;
};

std::string section(const std::string& value) {
    return "[keystream]\nstart_value=" + value + "\n";
}

// Replaces each occurrence, left to right. The search goes on from where the new text begins, so
// the new text must not contain the one looked for.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
    return text;
}

std::string probe(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    std::vector<std::string> argv{QT_SETTINGS_PROBE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child_process qt(argv, environment);
    EXPECT_EQ(qt.wait(), 0) << qt.err();
    std::string out = qt.out();
    // Takes off the one line end the probe adds; a value that ends in one of its own keeps it.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class settings_order : public ::testing::TestWithParam<order_case> {};

// Qt, in a process of its own with the environment given, and our reader, over the same
// files: the same file wins.
TEST_P(settings_order, is_the_one_qt_uses) {
    cli_folder folder;
    const std::string home = (folder / "home").string();
    // With XDG_CONFIG_HOME empty the user's folder is .config under HOME, so the files must go
    // there for both sides to find them.
    const std::string user =
        GetParam().user_by_home ? home + "/.config" : folder.config_home().string();
    const std::string a = (folder / "sys-a").string(), b = (folder / "sys-b").string();
    for (const placed_file& file : GetParam().files) {
        const std::string base = file.folder == "user" ? user : file.folder == "a" ? a : b;
        const std::filesystem::path path = file.which == "app"
                                               ? base + "/" + organisation + "/halvik.conf"
                                               : base + "/" + organisation + ".conf";
        if (file.content == "<folder>") {
            std::filesystem::create_directories(path);
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.content;
    }
    const std::string dirs = replaced(replaced(GetParam().dirs, "{a}", a), "{b}", b);
    const std::string xdg_home = GetParam().user_by_home ? "" : user;

    const auto ours = read_setting(settings_files(xdg_home, home, dirs), u"keystream/start_value");
    // Qt is not asked here, as its answer would depend on what it had read. What counts is that
    // the reader stops at the user's program file, though the organisation's file after it holds a
    // plain value.
    if (GetParam().refused_in_first_file) {
        ASSERT_TRUE(ours);
        EXPECT_TRUE(ours->entry.unsure);
        EXPECT_EQ(ours->file, user + "/" + organisation + "/halvik.conf");
        return;
    }
    const std::string expected = !ours                 ? "absent"
                                 : ours->entry.is_text ? "text:" + to_utf8(ours->entry.text)
                                                       : "other";
    EXPECT_EQ(probe({"keystream/start_value"},
                    {"XDG_CONFIG_HOME=" + xdg_home, "HOME=" + home, "XDG_CONFIG_DIRS=" + dirs}),
              expected);
}

// Files that hold the key give it different values within a case, so the value read names the file
// that won: with sys-a and sys-b holding 6 and 7, a wrong order shows as the other number. In
// per_key_fallback the first file exists but lacks the key, which must not end the search.
INSTANTIATE_TEST_SUITE_P(
    layouts, settings_order,
    ::testing::Values(
        order_case{"none", {}},
        order_case{"user_program_file_first",
                   {{"user", "app", section("1")},
                    {"user", "org", section("2")},
                    {"a", "app", section("3")}}},
        order_case{"user_organisation_before_system",
                   {{"user", "org", section("2")}, {"a", "app", section("3")}}},
        order_case{"program_files_of_all_folders_first",
                   {{"a", "org", section("4")}, {"b", "app", section("5")}}},
        order_case{"system_folders_in_order",
                   {{"a", "app", section("6")}, {"b", "app", section("7")}}},
        order_case{"system_folders_the_other_way",
                   {{"a", "app", section("6")}, {"b", "app", section("7")}},
                   "{b}:{a}"},
        order_case{"empty_parts_skipped", {{"a", "app", section("8")}}, ":{a}::"},
        order_case{"only_colons", {{"a", "app", section("8")}}, ":"},
        order_case{"user_folder_from_home", {{"user", "app", section("9")}}, "{a}", true},
        order_case{"per_key_fallback",
                   {{"user", "app", "[other]\nx=1\n"}, {"user", "org", section("10")}}},
        order_case{"a_folder_in_place_of_the_file",
                   {{"user", "app", "<folder>"}, {"user", "org", section("11")}}},
        order_case{"not_text_still_wins",
                   {{"user", "app", section("a,b")}, {"user", "org", section("12")}}},
        order_case{"hidden_by_a_section_sorted_before",
                   {{"user", "app", section("13") + "[keystream/a]\nx=1\n"},
                    {"user", "org", section("14")}},
                   "{a}:{b}",
                   false,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// Where --write puts a value is where the desktop program writes its own settings.
TEST(settings_files, the_user_file_is_the_one_qt_writes) {
    cli_folder folder;
    const std::string home = (folder / "home").string();
    // front() needs a list that is not empty, so the user's program file has to be in it even when
    // no system folders are named.
    EXPECT_EQ(probe({"--file"}, {"XDG_CONFIG_HOME=" + folder.config_home().string()}),
              settings_files(folder.config_home().string(), home, "").front());
    EXPECT_EQ(probe({"--file"}, {"XDG_CONFIG_HOME=", "HOME=" + home}),
              settings_files("", home, "").front());
    // Paths are compared as strings, so the reader has to treat the slashes at the end just as Qt
    // does.
    const std::string slashed = folder.config_home().string() + "//";
    EXPECT_EQ(probe({"--file"}, {"XDG_CONFIG_HOME=" + slashed}),
              settings_files(slashed, home, "").front());
}

}  // namespace
