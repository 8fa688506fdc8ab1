// The dialogs take the opt-in speed modes from the program's settings, through the reader
// halvik-cli uses too, as they are when OK is pressed.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

class dialog_options : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Points the settings lookup at an empty temporary folder, so that the settings of whoever
        // runs the tests cannot change the results.
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        ASSERT_TRUE(QDir(folder.path()).mkpath(organisation));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_home_before); }

    void write_settings(const QByteArray& text) {
        QFile file(folder.path() + "/" + organisation + "/halvik.conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when it goes out of scope, so the text is written out before a dialog
        // reads it.
        file.write(text);
    }

    template <class dialog>
    void expect_options(bool flush_each_chunk, unsigned chunks_in_flight) {
        // A new dialog for each check, asked for its options without being opened.
        dialog d;
        const transfer_options options = d.options();
        EXPECT_EQ(options.flush_each_chunk, flush_each_chunk);
        EXPECT_EQ(options.chunks_in_flight, chunks_in_flight);
    }

    void expect_both(bool flush_each_chunk, unsigned chunks_in_flight) {
        expect_options<send_file>(flush_each_chunk, chunks_in_flight);
        expect_options<receive_file>(flush_each_chunk, chunks_in_flight);
    }

    const QString organisation = QStringLiteral("Local AppWizard-Generated Applications");
    // Initialised when the fixture is constructed, before SetUp changes the variable; TearDown
    // puts this value back.
    const QByteArray config_home_before = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir folder;
};

TEST_F(dialog_options, are_the_defaults_without_settings) {
    expect_both(true, 1);
}

TEST_F(dialog_options, come_from_the_settings_when_ok_is_pressed) {
    // Spaces around the equals sign, a quoted number and CRLF line ends must all be accepted.
    write_settings("[transfer]\r\nflush_each_chunk = false\r\nchunks_in_flight=\"64\"\r\n");
    expect_both(false, 64);
    // Read again for each run: a change needs no restart.
    write_settings("[transfer]\nflush_each_chunk=true\nchunks_in_flight=1024\n");
    // 1024 is still accepted; the next test shows 1025 falling back to 1.
    expect_both(true, 1024);
}

TEST_F(dialog_options, an_unusable_value_leaves_its_default) {
    write_settings("[transfer]\nflush_each_chunk=perhaps\nchunks_in_flight=1025\n");
    expect_both(true, 1);
    // Each value is judged by itself: 0 is a valid false for the flag, but as a chunk count it
    // gives the default of 1.
    write_settings("[transfer]\nflush_each_chunk=0\nchunks_in_flight=0\n");
    expect_both(false, 1);
}

}  // namespace
