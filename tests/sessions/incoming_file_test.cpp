/*
 * Checks how a received file is prepared beside its target and then either takes the target's
 * place or vanishes. The naming tests call the path functions alone. The others open an
 * incoming_file on a target in a temporary folder, end it with keep(), discard() or its
 * destructor, and compare what the folder holds. The named_new_files fixture sets an environment
 * variable to force the form with a visible directory entry, where leftovers and locks matter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/text.h"
#include "sessions/incoming_file.h"
#include "tests/sessions/loopback.h"

namespace {

TEST(incoming_file_path, lies_beside_the_target_and_hides_itself) {
    EXPECT_EQ(incoming_file_path("/a/b/report.pdf", "x1"), "/a/b/.report.pdf.halvik-x1.part");
    EXPECT_EQ(incoming_file_path("report.pdf", "x1"), ".report.pdf.halvik-x1.part");
}

TEST(incoming_file_path, keeps_a_long_name_within_a_file_name_and_whole_characters) {
    std::string name;
    while (name.size() < 254) name += "я";  // two bytes each
    // The name is 254 bytes and the additions take 26 (a dot in front, then .halvik-, twelve
    // digits and .part), so 280 bytes must be cut to 255 or fewer. A cut through a two-byte letter
    // would show up as U+FFFD.
    const std::string path = incoming_file_path("/d/" + name, "0123456789ab");
    const std::string file = path.substr(3);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(from_utf8(file).find(u'\uFFFD'), std::u16string::npos);
}

TEST(incoming_file, is_kept_in_place_of_the_target_or_discarded_without_a_trace) {
    temp_folder folder;
    const std::string target = (folder.path() / "target").string();
    write_bytes(target, {1, 2, 3});

    incoming_file discarded;
    ASSERT_TRUE(discarded.open(target));
    discarded.discard();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});

    incoming_file kept;
    ASSERT_TRUE(kept.open(target));
    const unsigned char byte = 9;
    kept.file().Write(&byte, 1);
    kept.keep();
    EXPECT_EQ(read_bytes(target), std::vector<unsigned char>{9});
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});
}

TEST(incoming_file, left_alone_goes_with_the_run) {
    temp_folder folder;
    {
        // The inner block runs the destructor, with neither keep() nor discard() called, before
        // the folder is listed.
        incoming_file abandoned;
        ASSERT_TRUE(abandoned.open((folder.path() / "target").string()));
    }
    EXPECT_TRUE(folder.entries().empty());
}

TEST(incoming_file, has_no_name_while_it_fills) {
    temp_folder folder;
    CFile probe;
    // Without this probe the test would fail where unnamed files are refused, because open() then
    // uses a hidden name and path() is not empty.
    if (!probe.OpenUnnamed(folder.path().string())) GTEST_SKIP() << "no unnamed files here";
    probe.Close();
    const std::string target = (folder.path() / "target").string();
    incoming_file incoming;
    ASSERT_TRUE(incoming.open(target));
    EXPECT_TRUE(incoming.path().empty());
    EXPECT_TRUE(folder.entries().empty());
    const unsigned char byte = 7;
    incoming.file().Write(&byte, 1);
    incoming.keep();
    EXPECT_EQ(read_bytes(target), std::vector<unsigned char>{7});
}

TEST(incoming_file_name, is_recognised_only_as_made) {
    EXPECT_TRUE(is_incoming_file_name(".a.bin.halvik-0123456789ab.part"));
    EXPECT_TRUE(is_incoming_file_name(incoming_file_path("x", "ffffffffffff")));
    // Each refusal breaks one part of the form: no leading dot, capital hex digits, eleven digits
    // instead of twelve, a longer ending, and no original name before .halvik.
    EXPECT_FALSE(is_incoming_file_name("a.bin.halvik-0123456789ab.part"));
    EXPECT_FALSE(is_incoming_file_name(".a.bin.halvik-0123456789AB.part"));
    EXPECT_FALSE(is_incoming_file_name(".a.bin.halvik-0123456789a.part"));
    EXPECT_FALSE(is_incoming_file_name(".a.bin.halvik-0123456789ab.partial"));
    EXPECT_FALSE(is_incoming_file_name(".halvik-0123456789ab.part"));
}

// Where the file system has no unnamed files, the new file has a hidden name and a lock.
class named_new_files : public testing::Test {
  protected:
    // Set before the test body opens any file and removed in TearDown, so that later tests in the
    // same process get the default form again.
    void SetUp() override { ::setenv("HALVIK_NAMED_NEW_FILES", "1", 1); }
    void TearDown() override { ::unsetenv("HALVIK_NAMED_NEW_FILES"); }
    temp_folder folder;
    const std::string target = (folder.path() / "target").string();
};

TEST_F(named_new_files, one_a_stopped_run_left_goes_with_the_next_reception) {
    const std::string left = incoming_file_path(target, "0123456789ab");
    write_bytes(left, {1, 2});
    // This name has the ending but not twelve hex digits, so the clean-up must leave it, while the
    // well-formed leftover above must go.
    write_bytes(folder.path() / ".other.halvik-notours.part", {3});
    incoming_file incoming;
    ASSERT_TRUE(incoming.open(target));
    ASSERT_FALSE(incoming.path().empty());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{
                                    ".other.halvik-notours.part",
                                    incoming.path().substr(folder.path().string().size() + 1)}));
}

TEST_F(named_new_files, one_a_running_reception_holds_stays) {
    incoming_file running;
    ASSERT_TRUE(running.open(target));
    incoming_file next;
    // The second open() on the same target clears leftovers too; the first file is still held, so
    // both must be there afterwards.
    ASSERT_TRUE(next.open(target));
    EXPECT_EQ(folder.entries().size(), 2u);
    const unsigned char byte = 5;
    running.file().Write(&byte, 1);
    running.keep();
    next.discard();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});
    EXPECT_EQ(read_bytes(target), std::vector<unsigned char>{5});
}

TEST_F(named_new_files, has_the_old_file_s_access_before_any_data) {
    write_bytes(target, {1, 2, 3});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    incoming_file incoming;
    ASSERT_TRUE(incoming.open(target));
    // The size of 0 is checked together with the mode: the access must be in place while the file
    // is still empty.
    struct stat status {};
    ASSERT_EQ(::stat(incoming.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_size, 0);
}

}  // namespace
