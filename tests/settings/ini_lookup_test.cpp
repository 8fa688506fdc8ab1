/*
 * Gives the same bytes to ini_lookup and to QSettings and requires that they agree on whether the
 * key is there, whether its value is a text, and which text. The reader takes the bytes from
 * memory, but Qt needs a file, so qt_files writes them out under a new name and read_by_qt opens
 * that. The bytes come from a table of named cases and from a generator with a fixed seed; in the
 * last test QSettings writes them and the reader must give back the values set. Where ini_lookup
 * calls its answer unsure, the table cases show that Qt's own answer changes with earlier
 * look-ups.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <fstream>
#include <iterator>
#include <random>

#include "settings/ini_text.h"
#include "tests/cli/cli_support.h"

namespace {

// What Qt reads for a key: nothing, a value that is no text, or a text.
struct qt_reading {
    bool present = false;
    bool is_text = false;
    std::u16string text;
    bool operator==(const qt_reading&) const = default;
};

// How Qt is asked: for the key alone, as the program asks; after all keys; or for the key,
// then all keys, then the key again. Qt parses a section only when a look-up needs it, so
// the answer may depend on what was asked before.
enum class asked { alone, after_all_keys, before_and_after_all_keys };

// Makes the look-ups that how calls for, throws their answers away and only then asks for the key;
// they matter for what they make Qt parse. The path must be one Qt has not seen in this process,
// since a new QSettings object on a known path can start from what was read before.
qt_reading read_by_qt(const QString& path, std::u16string_view key, asked how) {
    const QSettings qt(path, QSettings::IniFormat);
    const QString qt_key = QString::fromStdU16String(std::u16string(key));
    if (how == asked::after_all_keys) (void)qt.allKeys();
    if (how == asked::before_and_after_all_keys) {
        (void)qt.contains(qt_key);
        (void)qt.allKeys();
    }
    // Asked before the value is taken, because value() gives an invalid QVariant for a missing key
    // and also for one stored as @Invalid().
    if (!qt.contains(qt_key)) return {};
    const QVariant value = qt.value(qt_key);
    // A QByteArray counts as text too, so @ByteArray(abc) gives abc, while a,b comes as a string
    // list and counts as other. The type decides, as toString() gives an empty string for types it
    // cannot convert.
    const bool text =
        value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    return {true, text, text ? value.toString().toStdU16String() : std::u16string()};
}

// A file of its own for each reading: Qt keeps what it read of a file it has seen.
class qt_files {
  public:
    // Gives a path not handed out before, even for a text already written. Binary mode keeps the
    // line ends of the case as they are on every platform.
    QString with(const std::string& text) {
        const std::filesystem::path path =
            folder_ / ("halvik-" + std::to_string(++made_) + ".conf");
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path.string());
    }

  private:
    cli_folder folder_;
    int made_ = 0;
};

// Our reader and Qt asked for the key alone take the file the same way: the same text, the
// same non-text value, or nothing.
void expect_read_as_qt_does(qt_files& files, const std::string& text, std::u16string_view key) {
    const std::optional<ini_entry> ours = ini_lookup(text, key);
    const qt_reading qt = read_by_qt(files.with(text), key, asked::alone);
    // A failed ASSERT leaves this helper only, not the test that called it, so a caller that loops
    // has to look at HasFailure() itself.
    ASSERT_EQ(ours.has_value(), qt.present) << text;
    if (!ours) return;
    ASSERT_EQ(ours->is_text, qt.is_text) << text;
    // Runs for values that are no text as well: qt.text is empty there, so the reader has to leave
    // its text empty too.
    EXPECT_EQ(ours->text, qt.text) << text;
}

// Our reader refuses the key, and rightly: Qt's answer depends on what it was asked before.
void expect_refused_as_unsure(qt_files& files, const std::string& text, std::u16string_view key) {
    const std::optional<ini_entry> ours = ini_lookup(text, key);
    // A refused key comes back as an entry, not as absent, and with is_text false, so a caller
    // that takes only texts turns it down without looking at unsure.
    ASSERT_TRUE(ours) << text;
    EXPECT_TRUE(ours->unsure) << text;
    EXPECT_FALSE(ours->is_text) << text;
    // Each reading gets its own copy of the file, or what Qt kept from the first could decide the
    // others.
    const qt_reading alone = read_by_qt(files.with(text), key, asked::alone);
    // Fails only if all three readings are equal, for then the refusal had no ground; one that
    // differs from the first is enough. When the second already differs, the third file is not
    // even written.
    EXPECT_FALSE(alone == read_by_qt(files.with(text), key, asked::after_all_keys) &&
                 alone == read_by_qt(files.with(text), key, asked::before_and_after_all_keys))
        << text;
}

enum class expected { as_qt, unsure };

// Cases are filled in by position, so one that sets the reading has to spell out the key before
// it, even when that is the default one.
struct file_case {
    const char* name;
    std::string text;
    const char16_t* key = u"keystream/start_value";
    expected reading = expected::as_qt;
};

class ini_file : public ::testing::TestWithParam<file_case> {};

TEST_P(ini_file, reads_the_key_as_qt_does_or_refuses_it) {
    qt_files files;
    if (GetParam().reading == expected::as_qt)
        expect_read_as_qt_does(files, GetParam().text, GetParam().key);
    else
        expect_refused_as_unsure(files, GetParam().text, GetParam().key);
}

const std::string bom = "\xEF\xBB\xBF";
const std::string pi = "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89";

// The table holds no expected texts: Qt's answer at run time is the measure, and a case says only
// whether the reader should match it or refuse. Some literals are cut in two after \xBF because a
// C++ hex escape takes all hex digits that follow, and \xBFabc would be one number. Order matters
// in the sorted cases: [keystream/a] comes before keystream/start_value and makes the answer
// unsure, [keystream/z] comes after and does not.
INSTANTIATE_TEST_SUITE_P(
    odd_files, ini_file,
    ::testing::Values(
        file_case{"plain", "[keystream]\nstart_value=" + pi + "\n"},
        file_case{"byte_order_mark", bom + "[keystream]\nstart_value=" + pi + "\n"},
        file_case{"byte_order_mark_crlf", bom + "[keystream]\r\nstart_value=abc\r\n"},
        file_case{"crlf", "[keystream]\r\nstart_value=abc\r\n"},
        file_case{"cr_only", "[keystream]\rstart_value=abc\r"},
        file_case{"form_feed_starts_a_line", "\f[keystream]\nstart_value=abc\n"},
        file_case{"byte_order_mark_before_key", "[keystream]\n" + bom + "start_value=" + pi},
        file_case{"byte_order_mark_before_blank_key", "[keystream]\n" + bom + " start_value=a"},
        file_case{"byte_order_mark_twice_before_key",
                  "[keystream]\n" + bom + bom + "start_value=a"},
        file_case{"byte_order_mark_in_unclosed_section", "[" + bom + "keystream\nstart_value="},
        file_case{"byte_order_mark_in_section", "[" + bom + "keystream]\nstart_value=a\n"},
        file_case{"escaped_byte_order_mark_before_key", "[keystream]\n%UFEFFstart_value=a\n"},
        file_case{"byte_order_mark_in_value_twice", "[keystream]\nstart_value=" + bom + bom + "a"},
        file_case{"byte_order_mark_after_escape", "[keystream]\nstart_value=\\x41" + bom + "a"},
        file_case{"byte_order_mark_split_by_quote",
                  "[keystream]\nstart_value=\xEF\xBB\"\xBF"
                  "a\"\n"},
        file_case{"unfinished_sequence_at_value_end", "[transfer]\nport=64\xEC\n",
                  u"transfer/port"},
        file_case{"unfinished_sequence_before_blanks", "[transfer]\nport=64\xE2\x82  \n",
                  u"transfer/port"},
        file_case{"sequence_split_by_escape", "[keystream]\nstart_value=a\xD1\\x41\x86\n"},
        file_case{"sequence_broken_across_quote", "[keystream]\nstart_value=a\xD1\"b\"\n"},
        file_case{"broken_sequence_in_key", "[keystream]\nstart_value\xE2\x82=a\n"},
        file_case{"unfinished_sequence_ends_key", "[keystream]\nstart_valu\xC3=a\n"},
        file_case{"byte_order_mark_in_value",
                  "[keystream]\nstart_value=\xEF\xBB\xBF"
                  "abc\n"},
        file_case{"no_final_line_end", "[keystream]\nstart_value=abc"},
        file_case{"blanks_around_equals", "[keystream]\n  start_value  =  ab cd \t \n"},
        file_case{"quoted", "[keystream]\nstart_value=\"  ab ; cd \"\n"},
        file_case{"quoted_parts", "[keystream]\nstart_value=\"a\"b\"c\"  \n"},
        file_case{"quote_across_lines", "[keystream]\nstart_value=\"a\nb\"\nother=1\n"},
        file_case{"unclosed_quote", "[keystream]\nstart_value=\"abc\nx=1\n"},
        file_case{"continued_line", "[keystream]\nstart_value=ab\\\ncd\n"},
        file_case{"continued_crlf", "[keystream]\r\nstart_value=ab\\\r\ncd\r\n"},
        file_case{"comments", "; top\n[keystream]\n ; note = x\nstart_value=abc ; why\n"},
        file_case{"comment_glued", "[keystream]\nstart_value=abc;why\n"},
        file_case{"hash_is_no_comment", "[keystream]\n#start_value=abc\n"},
        file_case{"escapes", "[keystream]\nstart_value=a\\x41\\\\b\\tc\\\"d\\q\n"},
        file_case{"octal_and_wide_hex", "[keystream]\nstart_value=\\101\\x410\\x12345z\n"},
        file_case{"escape_at_end_keeps_blank", "[keystream]\nstart_value=a \\x20\n"},
        file_case{"backslash_at_end", "[keystream]\nstart_value=a  \\\n"},
        file_case{"hex_escape_without_digits", "[keystream]\nstart_value=a\\xg  \n"},
        file_case{"list", "[keystream]\nstart_value=a,b\n"},
        file_case{"quoted_comma", "[keystream]\nstart_value=\"a,b\"\n"},
        file_case{"empty", "[keystream]\nstart_value=\n"},
        file_case{"no_equals", "[keystream]\nstart_value\n"},
        file_case{"equals_on_next_line", "[keystream]\nstart_value\n=abc\n"},
        file_case{"twice", "[keystream]\nstart_value=a\nstart_value=b\n"},
        file_case{"section_twice",
                  "[keystream]\nstart_value=a\n[x]\ny=1\n[keystream]\nstart_value=b\n"},
        file_case{"section_twice_first_wins_alone",
                  "[keystream]\nstart_value=a\n[x]\ny=1\n[keystream]\nother=b\n"},
        file_case{"section_blanks", "[ keystream ]\nstart_value=abc\n"},
        file_case{"section_unclosed", "[keystream\nstart_value=abc\n"},
        file_case{"section_case", "[Keystream]\nstart_value=abc\n"},
        file_case{"key_case", "[keystream]\nStart_Value=abc\n"},
        file_case{"no_section", "start_value=abc\n"},
        file_case{"slash_key_at_top", "keystream/start_value=abc\n", u"keystream/start_value",
                  expected::unsure},
        file_case{"slash_key_in_general", "[General]\nkeystream/start_value=abc\n",
                  u"keystream/start_value", expected::unsure},
        file_case{"general_and_section_disagree",
                  "[General]\nkeystream/start_value=b\n[keystream]\nstart_value=a\n",
                  u"keystream/start_value", expected::unsure},
        file_case{"general_and_section_agree",
                  "[General]\nkeystream/start_value=a\n[keystream]\nstart_value=a\n"},
        file_case{"slash_in_key_and_section_disagree",
                  "[keystream]\nstart_value/x=a\n[keystream/start_value]\nx=b\n",
                  u"keystream/start_value/x", expected::unsure},
        file_case{"other_section", "[other]\nstart_value=abc\n"},
        file_case{"sorted_before_hides", "[keystream]\nstart_value=a\n[keystream/a]\nx=1\n",
                  u"keystream/start_value", expected::unsure},
        file_case{"sorted_before_hides_an_escaped_section", "[transfer]\nport=1\n[transfer\\]\n",
                  u"transfer/port", expected::unsure},
        file_case{"sorted_after_does_not", "[keystream]\nstart_value=a\n[keystream/z]\nx=1\n"},
        file_case{"nested_section", "[keystream/start_value]\nx=1\n[keystream]\nstart_value=a\n"},
        file_case{"percent_key", "[keystream]\nstart%5Fvalue=abc\n"},
        file_case{"percent_u_key", "[keystream]\nstart%U005Fvalue=abc\n"},
        file_case{"percent_forms_loose", "[keystream]\nstart_v%U+061lue=a\nstart_v%U0x61lue=b\n"},
        file_case{"percent_not_hex", "[keystream]\nstart%zzvalue=abc\n"},
        file_case{"percent_section", "[key%73tream]\nstart_value=abc\n"},
        file_case{"slash_in_section_name", "[keystream%2Fstart_value]\nx=1\n"},
        file_case{"backslash_in_key", "[keystream]\nkeystream\\start_value=abc\n"},
        file_case{"general_percent", "[%General]\nstart_value=abc\n", u"General/start_value"},
        file_case{"byte_array", "[keystream]\nstart_value=@ByteArray(" + pi + ")\n"},
        file_case{"byte_array_quoted", "[keystream]\nstart_value=\"@ByteArray(abc)\"\n"},
        file_case{"byte_array_unclosed", "[keystream]\nstart_value=@ByteArray(abc\n"},
        file_case{"string_form", "[keystream]\nstart_value=@String(abc)\n"},
        file_case{"invalid_form", "[keystream]\nstart_value=@Invalid()\n"},
        file_case{"variant_form", "[keystream]\nstart_value=@Variant(abc)\n"},
        file_case{"rect_form", "[keystream]\nstart_value=@Rect(1 2 3 4)\n"},
        file_case{"rect_wrong_count", "[keystream]\nstart_value=@Rect(1 2)\n"},
        file_case{"size_form", "[keystream]\nstart_value=@Size(1 2)\n"},
        file_case{"double_at", "[keystream]\nstart_value=@@abc\n"},
        file_case{"escaped_at", "[keystream]\nstart_value=\\@abc\n"},
        file_case{"cyrillic", "[keystream]\nstart_value=стойност\n"},
        file_case{"invalid_utf8",
                  "[keystream]\nstart_value=a\xFF\xFE"
                  "b\n"},
        file_case{"flush_setting", "[transfer]\nflush_each_chunk=false\n",
                  u"transfer/flush_each_chunk"},
        file_case{"in_flight_setting", "[transfer]\nchunks_in_flight = \"64\"\n",
                  u"transfer/chunks_in_flight"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files put together from the pieces that make INI files odd, in a fixed pseudo-random order
// (the same on every run), each read by both.
TEST(ini_file_pieces, are_read_as_qt_reads_them) {
    // Many pieces are halves that mean something only beside another: \xEF\xBB and \xBF make a
    // byte-order mark, \xD1 and \x86 make ц. \xED\xA0\x80 is a surrogate in UTF-8 form, which is
    // not valid UTF-8. Pieces are picked by index modulo the size of the list, so adding or moving
    // one changes the texts that the seed gives.
    static const char* const pieces[] = {
        "[keystream]", "[ keystream ]", "[General]", "[%General]", "[keystream/a]", "[keystream/z]",
        "[kEystream]", "[key%73tream]", "start_value", "start%5Fvalue", "start%U005fvalue", "%",
        "%4", "%U", "%2F", "%5C", "keystream/start_value", "keystream\\start_value", "=", " = ",
        "\n", "\r\n", "\r", "\v", "\f", ";", " ; c", "\"", "\"\n", "\\", "\\\\", "\\x", "\\x41",
        "\\101", "\\0", "\\n", "\\t", "\\\n", "\\\r\n", ",", " ", "\t", "a", "B", "0", "0x",
        "@ByteArray(", "@String(", "@Invalid()", "@Rect(", "@Size(1 2)", "@Variant(", "@DateTime(",
        "@@", ")", "ц", "\xFF", "[", "]", "\xEF\xBB\xBF",
        // Pieces of UTF-8 sequences, which may meet across
        // an escape or a quote.
        "\xEF\xBB", "\xBF", "\xD1", "\x86", "\xE2\x82", "\xED\xA0\x80", "x=1"};
    // The standard fixes the numbers mt19937 gives for a seed, and plain % below keeps the texts
    // the same everywhere; the results of the standard distributions may differ between libraries.
    std::mt19937 random(20261218);
    qt_files files;
    for (int round = 0; round < 5000 && !HasFailure(); ++round) {
        std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        // The remainder is 0 to 24, so a text has 3 to 27 steps; the count is drawn once, in the
        // first clause, not on every pass.
        for (int i = 0, count = 3 + static_cast<int>(random() % 25); i < count; ++i) {
            // About one time in three the section and key go in whole, so that the look-up often
            // has something to find. No line end goes before them, so after a ; the header may be
            // part of a comment.
            if (random() % 3 == 0) text += "[keystream]\nstart_value=";
            text += pieces[random() % std::size(pieces)];
        }
        const std::optional<ini_entry> ours = ini_lookup(text, u"keystream/start_value");
        // A refusal is passed over without asking Qt. Needless refusals are caught by the as_qt
        // cases of the table, where an entry without text fails against a text from Qt.
        if (ours && ours->unsure) continue;
        expect_read_as_qt_does(files, text, u"keystream/start_value");
    }
}

// What Qt itself writes, our reader reads back.
TEST(ini_written_by_qt, reads_back) {
    cli_folder folder;
    const QString path = QString::fromStdString((folder / "halvik.conf").string());
    {
        // The block ends the life of this object before the file is read: QSettings may hold
        // changes back and writes them out at the latest in its destructor.
        QSettings qt(path, QSettings::IniFormat);
        qt.setValue("keystream/start_value", QString::fromStdString(pi));
        // The INI file keeps a bool and a number as plain words, so the reader gives back the
        // texts false and 64.
        qt.setValue("transfer/flush_each_chunk", false);
        qt.setValue("transfer/chunks_in_flight", 64);
        // A leading blank, a comma, quotes, a semicolon and a line end all mean something in an
        // INI value, so Qt has to quote or escape them and the reader to undo it.
        qt.setValue("other/text", QStringLiteral(" a, \"b\"; ц\n"));
        qt.setValue("other/bytes", QByteArray("x,y"));
    }
    std::ifstream in((folder / "halvik.conf").string(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An ASSERT cannot be used here, since it returns nothing and this lambda returns a text.
    // EXPECT goes on after a failure, so a missing entry must be guarded against below.
    const auto text_of = [&](std::u16string_view key) {
        const auto entry = ini_lookup(text, key);
        EXPECT_TRUE(entry && entry->is_text) << text;
        return entry ? entry->text : std::u16string();
    };
    EXPECT_EQ(text_of(u"keystream/start_value"), QString::fromStdString(pi).toStdU16String());
    EXPECT_EQ(text_of(u"transfer/flush_each_chunk"), u"false");
    EXPECT_EQ(text_of(u"transfer/chunks_in_flight"), u"64");
    EXPECT_EQ(text_of(u"other/text"), u" a, \"b\"; ц\n");
    EXPECT_EQ(text_of(u"other/bytes"), u"x,y");
}

}  // namespace
