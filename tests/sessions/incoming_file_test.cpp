#include <gtest/gtest.h>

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
    discarded.close();
    discarded.discard();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});

    incoming_file kept;
    ASSERT_TRUE(kept.open(target));
    const unsigned char byte = 9;
    kept.file().Write(&byte, 1);
    EXPECT_TRUE(kept.close());
    kept.keep();
    EXPECT_EQ(read_bytes(target), std::vector<unsigned char>{9});
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"target"});
}

TEST(incoming_file, left_alone_goes_with_the_run) {
    temp_folder folder;
    {
        incoming_file abandoned;
        ASSERT_TRUE(abandoned.open((folder.path() / "target").string()));
        EXPECT_EQ(folder.entries().size(), 1u);
    }
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
