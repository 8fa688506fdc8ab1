/*
 * Tests how the start value gets into a settings file. with_start_value turns the old text into
 * the new one in memory, and QSettings reads both to judge it. write_start_value works on a path,
 * and its result, the bytes, the permissions and the link are looked at on disk; a file that would
 * not give the value back must stay as it was. Random values are sent through format_start_value
 * and parse_start_value and must come back equal and not repeat.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <fstream>
#include <set>

#include "core/keystream.h"
#include "core/text.h"
#include "settings/ini_text.h"
#include "settings/start_value_file.h"
#include "tests/cli/cli_support.h"

namespace {

const std::string value = "13198A2E03707344A4093822299F31D0082EFA98EC4E6C89243F6A8885A308D3";

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct edit_case {
    const char* name;
    // Earlier values are spelled OLD in capitals, the mark looked for after the edit; the comment
    // in one case says old in small letters, so it can stay.
    std::string before;
};

class start_value_edit : public ::testing::TestWithParam<edit_case> {};

// Qt reads the new value from the edited file, every other setting as it was, and no
// earlier value is left in the file.
TEST_P(start_value_edit, sets_the_value_and_keeps_the_rest) {
    cli_folder folder;
    // Two paths, as Qt may answer from memory for a path it has seen; a file edited in place could
    // show its old values.
    const auto before = folder / "before.conf", after = folder / "after.conf";
    std::ofstream(before, std::ios::binary) << GetParam().before;
    const std::string edited = with_start_value(GetParam().before, value);
    std::ofstream(after, std::ios::binary) << edited;

    const QSettings old_settings(QString::fromStdString(before.string()), QSettings::IniFormat);
    const QSettings new_settings(QString::fromStdString(after.string()), QSettings::IniFormat);
    EXPECT_EQ(new_settings.value("keystream/start_value").toString().toStdString(), value)
        << edited;
    // Goes by the keys of the old file, so a setting lost or changed is found; the start value
    // itself is meant to differ.
    for (const QString& key : old_settings.allKeys()) {
        if (key == "keystream/start_value") continue;
        EXPECT_EQ(new_settings.value(key), old_settings.value(key)) << key.toStdString();
    }
    // Searches the bytes, since Qt gives one value for a key: of OLD1 and OLD2 in value_twice it
    // would not show one left behind.
    EXPECT_EQ(edited.find("OLD"), std::string::npos) << edited;
}

INSTANTIATE_TEST_SUITE_P(
    files, start_value_edit,
    ::testing::Values(
        edit_case{"empty", ""}, edit_case{"other_sections", "[transfer]\nchunks_in_flight=64\n"},
        edit_case{"no_final_line_end", "[transfer]\nchunks_in_flight=64"},
        edit_case{"value_there", "[a]\nx=1\n[keystream]\nstart_value=OLD\ny=2\n[b]\nz=3\n"},
        edit_case{"value_twice",
                  "[keystream]\nstart_value=OLD1\n[a]\nx=1\n[keystream]\n"
                  " start_value = OLD2\n"},
        edit_case{"byte_order_mark", "\xEF\xBB\xBF[keystream]\nstart_value=OLD\n"},
        edit_case{"crlf", "[keystream]\r\nstart_value=OLD\r\nother=1\r\n"},
        edit_case{"comments_kept", "; mine\n[keystream]\n; the old one\nstart_value=OLD\n"},
        // Qt reads past a byte-order mark before a name.
        edit_case{"byte_order_mark_before_the_key",
                  "[keystream]\n\xEF\xBB\xBFstart_value=OLD\nother=1\n"},
        edit_case{"byte_order_mark_in_the_section",
                  "[x]\ny=1\n[\xEF\xBB\xBFkeystream]\nstart_value=OLD\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(start_value_write, makes_the_file_and_its_folder_for_the_owner_only) {
    cli_folder folder;
    const auto path = folder / "new" / "deeper" / "halvik.conf";
    const start_value_write written = write_start_value(path.string(), value);
    ASSERT_EQ(written.result, start_value_written::written) << written.error;
    using std::filesystem::perms;
    // The mask leaves the nine permission bits; the file must be 0600 and the folder it lies in
    // 0700.
    EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & perms::all,
              perms::owner_all);
    const auto entry = ini_lookup(file_text(path), u"keystream/start_value");
    ASSERT_TRUE(entry && entry->is_text);
    EXPECT_EQ(to_utf8(entry->text), value);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);  // nothing left beside it
}

// A settings file kept elsewhere behind a link is written where it is.
TEST(start_value_write, follows_a_link_to_the_file) {
    cli_folder folder;
    const auto kept = folder / "dotfiles" / "halvik.conf";
    std::filesystem::create_directories(kept.parent_path());
    std::ofstream(kept, std::ios::binary) << "[transfer]\nchunks_in_flight=8\n";
    // create_symlink makes no folders, so config has to be there already, made by cli_folder.
    const auto link = folder / "config" / "halvik.conf";
    std::filesystem::create_symlink(kept, link);
    ASSERT_EQ(write_start_value(link.string(), value).result, start_value_written::written);
    // Renaming a new file over the link would put a plain file in its place and leave the kept one
    // old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(file_text(kept),
              "[transfer]\nchunks_in_flight=8\n\n[keystream]\nstart_value=" + value + "\n");
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(kept).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
}

TEST(start_value_write, a_file_others_could_read_is_rewritten_for_the_owner_only) {
    cli_folder folder;
    const auto path = folder / "halvik.conf";
    std::ofstream(path, std::ios::binary) << "[transfer]\nflush_each_chunk=false\n";
    // Set outright, so that the file starts readable by others whatever the umask is.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    ASSERT_EQ(write_start_value(path.string(), value).result, start_value_written::written);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(file_text(path),
              "[transfer]\nflush_each_chunk=false\n\n[keystream]\nstart_value=" + value + "\n");
}

// A file the settings library would read another way is left alone and the user told.
TEST(start_value_write, refuses_a_file_that_would_not_give_the_value_back) {
    cli_folder folder;
    const auto path = folder / "halvik.conf";
    // The section keystream/a sorts before keystream/start_value, which makes the look-up unsure,
    // so a new value put in could not be counted on to be read.
    const std::string odd = "[keystream]\nstart_value=1\n[keystream/a]\nx=1\n";
    std::ofstream(path, std::ios::binary) << odd;
    EXPECT_EQ(write_start_value(path.string(), value).result, start_value_written::not_read_back);
    // Nothing of the attempt may be in the file: the refusal has to come before the old text is
    // replaced.
    EXPECT_EQ(file_text(path), odd);
}

TEST(start_value_write, a_file_error_is_its_errno) {
    cli_folder folder;
    // A plain file used as a folder gives ENOTDIR even for root, whom missing permissions would
    // not stop.
    std::ofstream(folder / "file") << "x";
    const start_value_write written =
        write_start_value((folder / "file" / "halvik.conf").string(), value);
    EXPECT_EQ(written.result, start_value_written::file_error);
    EXPECT_EQ(written.error, ENOTDIR);
}

TEST(random_start_value, is_accepted_by_the_parser_and_differs_each_time) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto random = random_start_value();
        ASSERT_TRUE(random);
        const std::string text = format_start_value(*random);
        const parsed_start_value parsed = parse_start_value(text);
        ASSERT_TRUE(parsed.value) << text;
        EXPECT_EQ(*parsed.value, *random);
        seen.insert(text);
    }
    // A set drops repeats, so a value drawn twice in the 64 rounds would leave fewer entries.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
