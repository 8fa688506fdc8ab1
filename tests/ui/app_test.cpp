// The program's start-up: the start-value setting, read from the program's own settings in a
// folder of the test's, is put in force, or ends the program with its message before the main
// window opens. Each test makes the application object itself, as main does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "core/keystream.h"
#include "res/icon.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/halvik_app.h"

namespace {

const QString organisation = QStringLiteral("Local AppWizard-Generated Applications");

class start_up : public testing::Test {
  protected:
    void TearDown() override {
        put_start_value_in_force(default_start_value());
        qputenv("XDG_CONFIG_HOME", config_home_before);
    }

    // Runs InitInstance with the setting as given (absent when null); true when the main
    // window opened (it is closed again at once).
    bool run(const QVariant& setting) {
        int argc = 1;
        char name[] = "halvik";
        char* argv[] = {name, nullptr};
        CHalvikApp app(argc, argv);
        recorder.record(app.services());
        // Qt writes the setting where the program's own reader looks for it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
        qputenv("XDG_CONFIG_HOME", settings_folder.path().toUtf8());
        {
            QSettings settings(organisation, QCoreApplication::applicationName());
            settings.clear();
            if (!setting.isNull())
                settings.setValue(QStringLiteral("keystream/start_value"), setting);
        }
        bool main_window_opened = false;
        QTimer::singleShot(0, QCoreApplication::instance(), [&] {
            if (auto* main = qobject_cast<CDialog*>(QApplication::activeModalWidget())) {
                main_window_opened = main->objectName() == QStringLiteral("CHalvikDlg");
                main->OnCancel();
            }
        });
        EXPECT_FALSE(app.InitInstance());
        exit_code = app.ExitInstance();
        EXPECT_EQ(QCoreApplication::organizationName(), organisation);
        return main_window_opened;
    }

    QTemporaryDir settings_folder;
    const QByteArray config_home_before = qgetenv("XDG_CONFIG_HOME");
    // Whether the program's icon was the windows' icon when the first box came.
    std::optional<bool> icon_at_first_box;
    message_recorder recorder{[this](const shown_message&) {
        if (icon_at_first_box) return;
        const QImage shown = QGuiApplication::windowIcon()
                                 .pixmap(QSize(32, 32), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        icon_at_first_box = shown == draw_application_icon(32);
    }};
    int exit_code = -1;
};

TEST_F(start_up, without_the_setting_the_built_in_value_stays) {
    EXPECT_TRUE(run(QVariant()));
    EXPECT_EQ(start_value_in_force(), default_start_value());
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(exit_code, 0);
}

TEST_F(start_up, a_valid_setting_is_in_force_before_the_main_window_opens) {
    keystream_words value = default_start_value();
    value[0] ^= 0x5a5a5a5au;
    ASSERT_TRUE(parse_start_value(format_start_value(value)).value);
    EXPECT_TRUE(run(QString::fromStdString(format_start_value(value))));
    EXPECT_EQ(start_value_in_force(), value);
    EXPECT_TRUE(recorder.messages.empty());
}

class invalid_setting : public start_up, public testing::WithParamInterface<const char*> {};

TEST_P(invalid_setting, ends_the_program_with_its_message) {
    EXPECT_FALSE(run(QString::fromUtf8(GetParam())));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, QStringLiteral("грешка"));
    EXPECT_EQ(recorder.messages[0].text,
              QStringLiteral("началната стойност на ключовия поток в настройките е невалидна"));
    EXPECT_EQ(start_value_in_force(), default_start_value());
    EXPECT_NE(exit_code, 0);
}

// The box of a failed start carries the program's icon, as every window does.
TEST_F(start_up, the_program_icon_is_in_place_before_the_first_box) {
    EXPECT_FALSE(run(QStringLiteral("xyz")));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(icon_at_first_box, true);
}

INSTANTIATE_TEST_SUITE_P(
    values, invalid_setting,
    testing::Values("", "0", "xyz",
                    // 63 digits, and 65.
                    "000000000000000000000000000000000000000000000000000000000000001",
                    "00000000000000000000000000000000000000000000000000000000000000001",
                    // Position 255 set.
                    "8000000000000000000000000000000000000000000000000000000000000001",
                    // All zero: the generator never leaves the zero register.
                    "0000000000000000000000000000000000000000000000000000000000000000", "ключ"));

}  // namespace
