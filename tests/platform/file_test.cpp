#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class file_test : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "halvik_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    void write_file(const std::string& at, const std::string& content) {
        CFile file;
        ASSERT_TRUE(file.Open(at, CFile::modeCreate | CFile::modeWrite));
        file.Write(content.data(), static_cast<unsigned>(content.size()));
        file.Close();
    }

    std::filesystem::path folder_;
};

TEST_F(file_test, reading_past_the_end_gives_the_bytes_there_are) {
    write_file(path("a"), "hello");
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 5u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST_F(file_test, create_cuts_an_existing_file_to_zero) {
    write_file(path("a"), "old content");
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(file_test, write_alone_keeps_what_the_file_holds) {
    write_file(path("a"), "abcdef");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path("a"), CFile::modeWrite));
        file.Write("XY", 2);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path("a"), CFile::modeRead));
    char buffer[6];
    ASSERT_EQ(file.Read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "XYcdef");
}

TEST_F(file_test, create_new_fails_on_an_existing_path) {
    write_file(path("a"), "x");
    CFile file;
    EXPECT_FALSE(file.Open(path("a"), CFile::modeCreateNew | CFile::modeWrite));
    EXPECT_EQ(file.last_open_error(), EEXIST);
    EXPECT_FALSE(file.is_open());
}

TEST_F(file_test, opening_a_missing_file_for_reading_fails) {
    CFile file;
    EXPECT_FALSE(file.Open(path("missing"), CFile::modeRead));
    EXPECT_EQ(file.last_open_error(), ENOENT);
}

TEST(file, a_write_to_a_full_disk_raises) {
    CFile file;
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    char chunk[4096] = {};
    try {
        file.Write(chunk, sizeof chunk);
        FAIL() << "the write succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), ENOSPC);
        EXPECT_FALSE(error.is_socket_error());
    }
}

TEST_F(file_test, removing_a_missing_file_raises) {
    try {
        CFile::Remove(path("missing"));
        FAIL() << "the removal succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.cause(), ENOENT);
    }
}

TEST_F(file_test, remove_and_rename_change_the_folder) {
    write_file(path("a"), "x");
    CFile::Rename(path("a"), path("b"));
    EXPECT_FALSE(std::filesystem::exists(path("a")));
    CFile::Remove(path("b"));
    EXPECT_FALSE(std::filesystem::exists(path("b")));
    EXPECT_THROW(CFile::Rename(path("a"), path("c")), CFileException);
}

TEST(file, using_a_closed_file_raises) {
    CFile file;
    char byte;
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
    EXPECT_THROW(file.Write("x", 1), CFileException);
    EXPECT_THROW(file.GetLength(), CFileException);
    EXPECT_THROW(file.Flush(), CFileException);
}

}  // namespace
