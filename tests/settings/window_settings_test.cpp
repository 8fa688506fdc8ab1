// window/keyboard as the windows read it: true or false in the forms the [transfer] switches
// take, anything else named as invalid with the default kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "settings/window_settings.h"
#include "tests/cli/cli_support.h"

namespace {

struct keyboard_case {
    const char* name;
    const char* settings;  // null: no settings file
    bool keyboard;
    // Expects one warning that names window/keyboard; in these rows keyboard is false, the
    // default.
    bool invalid;
};

// Google Test finds this by argument-dependent look-up; without it a failure would print the bytes
// of the struct, pointers included.
void PrintTo(const keyboard_case& c, std::ostream* os) {
    *os << c.name;
}

class window_keyboard_setting : public ::testing::TestWithParam<keyboard_case> {};

TEST_P(window_keyboard_setting, is_read_as_the_windows_take_it) {
    cli_folder folder;
    const std::filesystem::path file =
        folder.config_home() / "Local AppWizard-Generated Applications" / "halvik.conf";
    // Made in the no_file case too, so that only the file is missing.
    std::filesystem::create_directories(file.parent_path());
    if (GetParam().settings) std::ofstream(file, std::ios::binary) << GetParam().settings;
    // read_window_settings takes no arguments and finds its file through the environment, so this
    // process's own is set before the call. The variables stay set afterwards; the next case
    // overwrites them.
    for (const std::string& assignment : folder.environment()) {
        // Cuts at the first =, so a value may hold more of them.
        const auto equals = assignment.find('=');
        ASSERT_EQ(
            setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1),
            0);
    }
    const window_settings settings = read_window_settings();
    EXPECT_EQ(settings.keyboard, GetParam().keyboard);
    // The whole list is compared, so a warning about another key or a repeated one fails as well.
    std::vector<std::string> named;
    for (const setting_warning& warning : settings.warnings) {
        named.push_back(warning.key);
        EXPECT_EQ(warning.value_used, "false");
    }
    EXPECT_EQ(named, GetParam().invalid ? std::vector<std::string>{"window/keyboard"}
                                        : std::vector<std::string>{});
}

// An absent key gives false with no warning, but an empty one is invalid. true,false is read as a
// list, so it is invalid though each part would do alone.
INSTANTIATE_TEST_SUITE_P(
    values, window_keyboard_setting,
    ::testing::Values(keyboard_case{"no_file", nullptr, false, false},
                      keyboard_case{"no_key", "[transfer]\nchunks_in_flight=64\n", false, false},
                      keyboard_case{"true", "[window]\nkeyboard=true\n", true, false},
                      keyboard_case{"capitals", "[window]\nkeyboard=True\n", true, false},
                      keyboard_case{"one", "[window]\nkeyboard = 1\n", true, false},
                      keyboard_case{"quoted", "[window]\nkeyboard=\"true\"\n", true, false},
                      keyboard_case{"false", "[window]\nkeyboard=false\n", false, false},
                      keyboard_case{"zero", "[window]\nkeyboard=0\n", false, false},
                      keyboard_case{"yes", "[window]\nkeyboard=yes\n", false, true},
                      keyboard_case{"empty", "[window]\nkeyboard=\n", false, true},
                      keyboard_case{"a_list", "[window]\nkeyboard=true,false\n", false, true},
                      keyboard_case{"not_a_text", "[window]\nkeyboard=@Invalid()\n", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
