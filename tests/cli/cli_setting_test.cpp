/*
 * Writes settings files into a temporary folder, runs the command-line program with them and
 * judges from its exit code and standard error how it took them. Most tests ask it to send an
 * absent file, which needs no second machine: exit code 2 means that the start value was refused,
 * 3 that the settings let the run reach the file. One test makes a real transfer instead, to show
 * that the value read is also the one used for decoding. A bad start value stops the run, whereas
 * a file others can read or a bad [transfer] entry gives a line on standard error and the run goes
 * on.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/keystream.h"
#include "core/transfer_stream.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/socket_file.h"
#include "tests/cli/cli_support.h"

namespace {

// The directory of halvik.conf and, with ".conf" added, the name of the organisation's file next
// to it; both are looked up under the user's and the system's base folder.
const std::string organisation = "Local AppWizard-Generated Applications";
// Not the built-in value: the pi digits turned round.
const std::string valid_value = "13198A2E03707344A4093822299F31D0082EFA98EC4E6C89243F6A8885A308D3";
// Ends with a line end because the program's second line, with the holding file and the reason,
// follows it directly.
const std::string invalid_message =
    "началната стойност на ключовия поток в настройките е невалидна\n";

// Readable by its owner only, as a file with a private value should be.
void put(const std::filesystem::path& path, const std::string& text,
         std::filesystem::perms rights = std::filesystem::perms(0600)) {
    // Does nothing when the directory is there already, so a case may put several files under one
    // base.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the rights change and before a child process reads it.
    std::ofstream(path, std::ios::binary) << text;
    // Sets the whole mode, so the result does not depend on the umask under which the file was
    // created.
    std::filesystem::permissions(path, rights);
}

// The value goes in without quotes or escapes, so a text such as 1,2 reaches the program as a list
// and a case can add further sections after it.
std::string section(const std::string& value) {
    return "[keystream]\nstart_value=" + value + "\n";
}

// One set of settings files and the expected verdict. The files are listed in the order in which
// the program prefers them, which the search for the holder relies on.
struct setting_case {
    const char* name;
    // (folder: "user" or "system", file: "app" or "org", content)
    std::vector<std::array<std::string, 3>> files;
    // Chooses between the two outcomes: exit code 2 with the message and the reason, or exit code
    // 3 at the absent file. The reason counts just for a refusal.
    bool refused;
    // Why, on the line after the message, after the file that holds the value.
    std::string reason = {};
};

class cli_start_value : public ::testing::TestWithParam<setting_case> {};

// Sending a file that does not exist shows which way the setting went: refused before
// anything (2), or taken and the run reached the file (3).
TEST_P(cli_start_value, is_read_from_the_desktop_program_settings) {
    cli_folder folder;
    std::string holder;  // the first file that holds the value
    for (const auto& [where, which, content] : GetParam().files) {
        const auto base = where == "user" ? folder.config_home() : folder / "system-config";
        const auto file =
            which == "app" ? base / organisation / "halvik.conf" : base / (organisation + ".conf");
        put(file, content);
        // The first listed file that mentions the key must be the one named in the refusal. In
        // per_key_fallback the user's halvik.conf holds only [other], so the holder becomes the
        // organisation's file, listed second.
        if (holder.empty() && content.find("start_value") != std::string::npos)
            holder = file.string();
    }
    child_process sender(
        {cli_binary(), "send", (folder / "absent").string(), "--to", own_host() + ":1"},
        folder.environment());
    if (GetParam().refused) {
        EXPECT_EQ(sender.wait(), 2);
        // Compared whole, so that a wrong file, a wrong reason or an extra line fails the test.
        EXPECT_EQ(sender.err(),
                  invalid_message + "halvik-cli: " + holder + ": " + GetParam().reason + "\n");
        EXPECT_EQ(sender.out(), "");  // refused before any socket
    } else {
        EXPECT_EQ(sender.wait(), 3);
        // Only the start is compared: the message for the absent file must come first, with no
        // complaint about the settings before it.
        EXPECT_EQ(sender.err().rfind("грешка при отварянето на файла\nhalvik-cli: ", 0), 0u)
            << sender.err();
    }
}

using files = std::vector<std::array<std::string, 3>>;

// Shared by the empty, too short and non-hexadecimal values, which all get the same reason.
const std::string not_64_digits =
    "keystream/start_value трябва да е точно 64 шестнадесетични цифри";
const std::string no_text = "keystream/start_value не е текст (например е списък като a,b)";

// Each bad value is built to fail one particular check. "8" and 63 ones make the full 64 digits,
// so the length passes and the first digit, above 7, is what gets refused; 42 zeros, a 4, 20 zeros
// and a 2 are also 64 digits and fail only for their cycle of 3265 bytes. The accepted cases with
// an x as value show which entries do not count: those in other sections, in a section of
// different case, before a later entry for the same key, or in a system file behind the user's.
INSTANTIATE_TEST_SUITE_P(
    settings, cli_start_value,
    ::testing::Values(
        setting_case{"none", {}, false},
        setting_case{"valid", files{{"user", "app", section(valid_value)}}, false},
        setting_case{
            "lower_case_quoted_with_comment",
            files{{"user", "app",
                   "[keystream]\n start_value = \"1" + std::string(63, 'a') + "\" ; mine\n"}},
            false},
        setting_case{"empty", files{{"user", "app", section("")}}, true, not_64_digits},
        setting_case{"not_hex", files{{"user", "app", section(std::string(64, 'g'))}}, true,
                     not_64_digits},
        setting_case{"short", files{{"user", "app", section(std::string(63, '1'))}}, true,
                     not_64_digits},
        setting_case{"position_255", files{{"user", "app", section("8" + std::string(63, '1'))}},
                     true, "първата цифра на keystream/start_value трябва да е от 0 до 7"},
        setting_case{"degenerate", files{{"user", "app", section(std::string(64, '0'))}}, true,
                     "с keystream/start_value ключовият поток спира или дава един и същ байт"},
        // Its keystream is d3 4d 34 over and over.
        setting_case{"short_cycle", files{{"user", "app", section("28" + std::string(62, '0'))}},
                     true, "с keystream/start_value ключовият поток се повтаря на всеки 3 байта"},
        setting_case{"short_cycle_near_the_limit",
                     files{{"user", "app",
                            section(std::string(42, '0') + "4" + std::string(20, '0') + "2")}},
                     true,
                     "с keystream/start_value ключовият поток се повтаря на всеки 3265 байта"},
        setting_case{"a_list", files{{"user", "app", section("1,2")}}, true, no_text},
        // Qt would take the value or not depending on what it read before.
        setting_case{"hidden_by_a_section_sorted_before",
                     files{{"user", "app", section(valid_value) + "[keystream/a]\nx=1\n"}}, true,
                     "keystream/start_value е в повече от една секция или я скрива секция като "
                     "[keystream/...], така че стойността ѝ зависи от реда на четене; остави я "
                     "само в [keystream]"},
        // An empty value in a section that Qt reads as [keystream].
        setting_case{"byte_order_mark_in_unclosed_section",
                     files{{"user", "app", "[\xEF\xBB\xBFkeystream\nstart_value="}}, true,
                     not_64_digits},
        setting_case{"other_section", files{{"user", "app", "[other]\nstart_value=x\n"}}, false},
        setting_case{"other_case", files{{"user", "app", "[Keystream]\nstart_value=x\n"}}, false},
        setting_case{"last_entry_wins", files{{"user", "app", section("x") + section(valid_value)}},
                     false},
        setting_case{"organisation_file", files{{"user", "org", section("x")}}, true,
                     not_64_digits},
        setting_case{"system_file", files{{"system", "app", section("x")}}, true, not_64_digits},
        setting_case{"user_before_system",
                     files{{"user", "app", section(valid_value)}, {"system", "app", section("x")}},
                     false},
        setting_case{"per_key_fallback",
                     files{{"user", "app", "[other]\nx=1\n"}, {"user", "org", section("x")}}, true,
                     not_64_digits}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the whole text of the settings file, not the value alone, since the cases
// differ in how the file spells the key. Each must yield valid_value, with which the sending side
// scrambles.
class cli_start_value_in_force : public ::testing::TestWithParam<std::string> {};

// The value really is the one in force: a sender in this process that scrambles with it is
// understood by the program, which read it from its settings.
TEST_P(cli_start_value_in_force, is_what_the_receiver_decodes_with) {
    cli_folder folder;
    put(folder.config_home() / organisation / "halvik.conf", GetParam());
    const bytes content = pattern_bytes(9000, 5);
    write_bytes(folder / "source", content);

    // Made before the receiver, which needs this sender's number on its command line to accept the
    // connection.
    scripted_sender sender;
    child_process receiver({cli_binary(), "receive", (folder / "target").string(), "--from",
                            sender.number(), "--verbose"},
                           folder.environment());
    ASSERT_TRUE(sender.connect_to(receiver)) << receiver.err();

    // The value in force is shared by the whole test process, so it is kept here and put back
    // after the transfer; otherwise later tests in this process would scramble with valid_value.
    const keystream_words before = start_value_in_force();
    put_start_value_in_force(*parse_start_value(valid_value).value);
    // Declared outside the block so that it can be checked after the archives are closed and the
    // old value is back.
    send_outcome outcome;
    {
        // send_stream() reports its progress to a bar; this one ignores it.
        struct : progress_bar {
            void set_pos(int) override {}
        } bar;
        CFile file;
        ASSERT_TRUE(file.Open((folder / "source").string(), CFile::modeRead));
        CSocketFile socket_file(&sender.socket);
        // One archive for each direction over the same socket: load reads the receiver's answers,
        // store carries the outgoing data.
        CArchive load(&socket_file, CArchive::load), store(&socket_file, CArchive::store);
        keystream_state keystream;
        // Takes no start value as an argument, so valid_value has to be in force before this call;
        // seeded earlier, the stream would start from the old value.
        keystream_seed(keystream);
        outcome = send_stream(file, load, store, keystream, bar);
        // Both archives are closed while the socket file and the socket beneath them still exist;
        // the socket itself is closed after the block.
        load.Close();
        store.Close();
    }
    put_start_value_in_force(before);
    sender.socket.Close();

    EXPECT_EQ(outcome, send_outcome::done);
    EXPECT_EQ(receiver.wait(), 0) << receiver.err();
    // Equal contents are the real proof: a receiver decoding with another value would not get
    // these bytes back.
    EXPECT_EQ(read_bytes(folder / "target"), content);
}

INSTANTIATE_TEST_SUITE_P(
    files, cli_start_value_in_force,
    ::testing::Values(section(valid_value),
                      // Qt reads the value past a byte-order mark before its key, and so must
                      // the program, or it would scramble with the public default.
                      "[keystream]\n\xEF\xBB\xBFstart_value=" + valid_value + "\n"));

// A settings file with given rights and either kind of value. A warning is due when the value is
// private and someone besides the owner may read the file.
struct exposure_case {
    const char* name;
    const char* folder;  // "user" or "system"
    std::filesystem::perms rights;
    bool private_value;  // else the built-in one
    bool warned;
};

class cli_settings_exposure : public ::testing::TestWithParam<exposure_case> {};

// A private start value is a secret: the program says so when others can read its file.
TEST_P(cli_settings_exposure, is_warned_about_on_standard_error) {
    cli_folder folder;
    const auto base =
        std::string(GetParam().folder) == "user" ? folder.config_home() : folder / "system-config";
    const auto file = base / organisation / "halvik.conf";
    put(file,
        section(GetParam().private_value ? valid_value : format_start_value(default_start_value())),
        GetParam().rights);
    child_process sender({cli_binary(), "send", (folder / "absent").string()},
                         folder.environment());
    // The same exit code with and without a warning, as the warning does not stop the run.
    EXPECT_EQ(sender.wait(), 3);
    const std::string warning = "halvik-cli: внимание: файлът с настройките " + file.string() +
                                " може да се чете от други потребители";
    // Both sides are truth values: the output begins with the warning exactly when one is
    // expected.
    EXPECT_EQ(sender.err().rfind(warning, 0) == 0, GetParam().warned) << sender.err();
    if (!GetParam().warned) {
        // The check above rules the warning out just at the start of the output; this one rules it
        // out anywhere in it.
        EXPECT_EQ(sender.err().find("внимание"), std::string::npos) << sender.err();
    }
}

using std::filesystem::perms;

// Reading by the group alone (0640) is enough for a warning. The built-in value at 0644 gives
// none, as it is no secret, while a private value in a system file is treated like one in the
// user's.
INSTANTIATE_TEST_SUITE_P(
    files, cli_settings_exposure,
    ::testing::Values(exposure_case{"readable_by_all", "user", perms(0644), true, true},
                      exposure_case{"readable_by_the_group", "user", perms(0640), true, true},
                      exposure_case{"owner_only", "user", perms(0600), true, false},
                      exposure_case{"built_in_value", "user", perms(0644), false, false},
                      exposure_case{"system_file", "system", perms(0644), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// invalid_keys lists the settings to be named, in the order in which the program names them; it is
// empty when every value is usable.
struct speed_setting_case {
    const char* name;
    std::string settings;
    std::vector<std::string> invalid_keys;
};

class cli_speed_settings : public ::testing::TestWithParam<speed_setting_case> {};

// An unusable speed setting is named and the run goes on with the plain transfer.
TEST_P(cli_speed_settings, an_unusable_value_is_named_and_the_run_goes_on) {
    cli_folder folder;
    put(folder.config_home() / organisation / "halvik.conf", GetParam().settings);
    child_process sender({cli_binary(), "send", (folder / "absent").string()},
                         folder.environment());
    EXPECT_EQ(sender.wait(), 3);
    // One line for each invalid key, joined without a gap. The output must begin with exactly this
    // text.
    std::string expected;
    for (const std::string& key : GetParam().invalid_keys)
        expected +=
            "halvik-cli: настройката " + key + " е невалидна; важи стойността по подразбиране\n";
    EXPECT_EQ(sender.err().substr(0, expected.size()), expected) << sender.err();
    // What follows the expected lines must be the message for the absent file, so an unexpected
    // complaint fails too. With no invalid keys the expected text is empty and that message has to
    // come first.
    EXPECT_EQ(sender.err().substr(expected.size()).rfind("грешка при отварянето на файла\n", 0), 0u)
        << sender.err();
}

// The cases sit on both sides of the limits: port 65535 is taken, 65536 and 1023 are not, and 0
// turns the port off; a wait of 3600 seconds is taken, 3601 is not; 0 and 1025 chunks in flight
// are refused. In port_not_a_number the file gives the port first, yet the wait is named first, so
// the order of the messages does not follow the file.
INSTANTIATE_TEST_SUITE_P(
    settings, cli_speed_settings,
    ::testing::Values(
        speed_setting_case{
            "valid", "[transfer]\nflush_each_chunk=false\nchunks_in_flight=64\n", {}},
        speed_setting_case{
            "not_a_bool", "[transfer]\nflush_each_chunk=yes\n", {"transfer/flush_each_chunk"}},
        speed_setting_case{
            "too_many", "[transfer]\nchunks_in_flight=1025\n", {"transfer/chunks_in_flight"}},
        speed_setting_case{
            "none_in_flight", "[transfer]\nchunks_in_flight=0\n", {"transfer/chunks_in_flight"}},
        speed_setting_case{"a_list",
                           "[transfer]\nflush_each_chunk=true,false\nchunks_in_flight=8\n",
                           {"transfer/flush_each_chunk"}},
        speed_setting_case{"both",
                           "[transfer]\nflush_each_chunk=\nchunks_in_flight=-1\n",
                           {"transfer/flush_each_chunk", "transfer/chunks_in_flight"}},
        speed_setting_case{
            "valid_port_and_wait", "[transfer]\nport=65535\nconnect_wait_seconds=3600\n", {}},
        speed_setting_case{
            "port_off_and_no_wait", "[transfer]\nport=0\nconnect_wait_seconds=0\n", {}},
        speed_setting_case{"port_of_the_system", "[transfer]\nport=1023\n", {"transfer/port"}},
        speed_setting_case{"port_too_big", "[transfer]\nport=65536\n", {"transfer/port"}},
        speed_setting_case{"port_not_a_number",
                           "[transfer]\nport=40000x\nconnect_wait_seconds=ten\n",
                           {"transfer/connect_wait_seconds", "transfer/port"}},
        speed_setting_case{"wait_too_long",
                           "[transfer]\nconnect_wait_seconds=3601\n",
                           {"transfer/connect_wait_seconds"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
