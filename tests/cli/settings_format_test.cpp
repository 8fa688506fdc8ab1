/*
 * Holds the program's own settings reader to Qt's behaviour, using QSettings as the reference. One
 * parameterized test writes each text to a file for Qt, passes the same text directly to ini_value
 * and compares the two results, so the table states no expected values. A second test compares the
 * first path from settings_files with the file name Qt would use.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <fstream>

#include "cli/start_value_setting.h"
#include "tests/cli/cli_support.h"

namespace {

struct format_case {
    // Used as the test name's suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string text;
};

class settings_format : public ::testing::TestWithParam<format_case> {};

// The desktop program reads its settings with Qt; this program with its own reader. For
// each text, both must find the same value, or both none.
TEST_P(settings_format, reads_the_key_as_qt_does) {
    temp_folder folder;
    const auto path = folder / "halvik.conf";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before QSettings opens the file. Binary mode keeps the crlf case's line ends as written.
    std::ofstream(path, std::ios::binary) << GetParam().text;

    QSettings qt(QString::fromStdString(path.string()), QSettings::IniFormat);
    const std::optional<std::string> ours = ini_value(GetParam().text, "keystream", "start_value");

    // Agreement that the key is absent also passes; the values are compared only when both sides
    // have one.
    ASSERT_EQ(ours.has_value(), qt.contains("keystream/start_value")) << GetParam().text;
    if (ours) {
        // Qt reads a,b as a list of two, and toString of such a list is empty, so ini_value must
        // give an empty string there, not "a,b".
        EXPECT_EQ(*ours, qt.value("keystream/start_value").toString().toStdString());
    }
}

// The backslashes are escaped once for C++: the escapes case puts a\x41\\b\tc in the file, which
// Qt decodes to a, A, a backslash, b, a tab and c. To cover another form, add a row; Qt supplies
// the answer.
INSTANTIATE_TEST_SUITE_P(
    texts, settings_format,
    ::testing::Values(format_case{"plain", "[keystream]\nstart_value=0123abc\n"},
                      format_case{"blanks", "[keystream]\n  start_value  =  ab cd  \n"},
                      format_case{"quoted", "[keystream]\nstart_value=\"  ab ; cd \"\n"},
                      format_case{"comment", "; top\n[keystream]\n; note\nstart_value=abc ; why\n"},
                      format_case{"crlf", "[keystream]\r\nstart_value=abc\r\n"},
                      format_case{"escapes", "[keystream]\nstart_value=a\\x41\\\\b\\tc\n"},
                      format_case{"list", "[keystream]\nstart_value=a,b\n"},
                      format_case{"empty", "[keystream]\nstart_value=\n"},
                      format_case{"twice", "[keystream]\nstart_value=a\nstart_value=b\n"},
                      format_case{"section_twice",
                                  "[keystream]\nstart_value=a\n[x]\ny=1\n[keystream]\n"
                                  "start_value=b\n"},
                      format_case{"section_blanks", "[ keystream ]\nstart_value=abc\n"},
                      format_case{"section_case", "[Keystream]\nstart_value=abc\n"},
                      format_case{"key_case", "[keystream]\nStart_Value=abc\n"},
                      format_case{"no_section", "start_value=abc\n"},
                      format_case{"other_section", "[other]\nstart_value=abc\n"},
                      format_case{"written_by_qt",
                                  "[keystream]\nstart_value=243F6A8885A308D313198A2E03707344"
                                  "A4093822299F31D0082EFA98EC4E6C89\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The files the program looks in are the ones Qt names for the desktop program.
TEST(settings_files, first_is_the_file_qt_writes) {
    temp_folder folder;
    // Must be set before the QSettings object below is made, because Qt takes the user's settings
    // folder from this variable.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.config_home().string()));
    QSettings qt(QSettings::NativeFormat, QSettings::UserScope,
                 "Local AppWizard-Generated Applications", "halvik");
    const auto files = settings_files(folder.config_home().string(), "/nowhere", "");
    ASSERT_FALSE(files.empty());
    // fileName gives the path without the file having to exist, so nothing is written here.
    EXPECT_EQ(files.front(), qt.fileName().toStdString());
    // Here the path is built from the second argument, /home/u, with .config added; above,
    // /nowhere must not show up in the first path.
    EXPECT_EQ(settings_files("", "/home/u", "").front(),
              "/home/u/.config/Local AppWizard-Generated Applications/halvik.conf");
}

}  // namespace
