/*
 * Checks ini_lookup against QSettings by giving both the same INI text and comparing their
 * answers. Qt is the reference: the first two tests state no expected value, only that both sides
 * agree on whether the key exists, whether its value is text, and what that text is. The first
 * test goes through named odd files and the second through texts put together pseudo-randomly,
 * both by way of expect_read_as_qt_does. The last test goes the other way, letting Qt write a file
 * and reading it back with ini_lookup.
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

struct file_case {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    // Cases that leave the key out look up this one; those about other sections or settings give
    // their own.
    const char16_t* key = u"keystream/start_value";
};

// The desktop program's settings library and our reader take the file the same way: the
// same text, the same non-text value, or nothing.
void expect_read_as_qt_does(const std::filesystem::path& path, const std::string& text,
                            std::u16string_view key) {
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before Qt opens it. Binary mode keeps line ends such as \r\n exactly as the case
    // spells them.
    std::ofstream(path, std::ios::binary) << text;
    const QSettings qt(QString::fromStdString(path.string()), QSettings::IniFormat);
    const QString qt_key = QString::fromStdU16String(std::u16string(key));
    // Our reader works on the text in memory, not on the file, so only Qt depends on the write
    // above.
    const std::optional<ini_entry> ours = ini_lookup(text, key);

    // A mismatch returns from this helper only, which keeps ours from being read when it is empty.
    // The text is printed because a generated file has no other description.
    ASSERT_EQ(ours.has_value(), qt.contains(qt_key)) << text;
    // Both sides say the key is absent, so there is nothing more to compare.
    if (!ours) return;
    const QVariant value = qt.value(qt_key);
    // Qt gives a QString or a QByteArray for what our reader calls text. An unquoted a,b comes
    // back as a string list and @Rect(1 2 3 4) as a rectangle, and both count as no text.
    const bool qt_text =
        value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    ASSERT_EQ(ours->is_text, qt_text) << text;
    // For a value that is no text, agreeing on that is enough; its content is not compared.
    if (ours->is_text) {
        // toString also covers the QByteArray case, taking its bytes as UTF-8.
        EXPECT_EQ(ours->text, value.toString().toStdU16String()) << text;
    }
}

class ini_file : public ::testing::TestWithParam<file_case> {};

TEST_P(ini_file, reads_the_key_as_qt_does) {
    // A new folder for each case, so the fixed file name below does not meet an earlier case's
    // file.
    cli_folder folder;
    expect_read_as_qt_does(folder / "halvik.conf", GetParam().text, GetParam().key);
}

// The three bytes that mark a file as UTF-8. They are put before the section line, where a reader
// that kept them would not see the line begin with a bracket.
const std::string bom = "\xEF\xBB\xBF";
// Sixty-four hex digits, with no comma, quote, backslash or semicolon that could change how the
// value is read.
const std::string pi = "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89";

// A new oddity needs only a name and its text, since Qt supplies the answer. Case names describe
// the input or an expected effect, but nothing checks them. Where a raw byte is followed by a
// letter from a to f, the literal is split in two, as in "\xFE" "b": in one piece, C++ would take
// the b as a further digit of the hex escape. Backslashes meant for the INI reader are doubled, so
// \\x41 in a case reaches the file as \x41.
INSTANTIATE_TEST_SUITE_P(
    odd_files, ini_file,
    ::testing::Values(
        file_case{"plain", "[keystream]\nstart_value=" + pi + "\n"},
        file_case{"byte_order_mark", bom + "[keystream]\nstart_value=" + pi + "\n"},
        file_case{"byte_order_mark_crlf", bom + "[keystream]\r\nstart_value=abc\r\n"},
        file_case{"crlf", "[keystream]\r\nstart_value=abc\r\n"},
        file_case{"cr_only", "[keystream]\rstart_value=abc\r"},
        file_case{"form_feed_starts_a_line", "\f[keystream]\nstart_value=abc\n"},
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
        file_case{"slash_key_at_top", "keystream/start_value=abc\n"},
        file_case{"slash_key_in_general", "[General]\nkeystream/start_value=abc\n"},
        file_case{"other_section", "[other]\nstart_value=abc\n"},
        file_case{"sorted_before_hides", "[keystream]\nstart_value=a\n[keystream/a]\nx=1\n"},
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
    // Many pieces are deliberately incomplete and get their meaning from what lands next to them.
    // "\\x" followed by "a" makes the hex escape \xa, "%4" followed by "B" makes %4B, and a lone
    // quote or "@ByteArray(" stays open until a later piece closes it, if one does. Adding,
    // removing or moving a piece changes the texts of the rounds, because pieces are picked by
    // index.
    static const char* const pieces[] = {"[keystream]",
                                         "[ keystream ]",
                                         "[General]",
                                         "[%General]",
                                         "[keystream/a]",
                                         "[keystream/z]",
                                         "[kEystream]",
                                         "[key%73tream]",
                                         "start_value",
                                         "start%5Fvalue",
                                         "start%U005fvalue",
                                         "%",
                                         "%4",
                                         "%U",
                                         "%2F",
                                         "%5C",
                                         "keystream/start_value",
                                         "keystream\\start_value",
                                         "=",
                                         " = ",
                                         "\n",
                                         "\r\n",
                                         "\r",
                                         "\v",
                                         "\f",
                                         ";",
                                         " ; c",
                                         "\"",
                                         "\"\n",
                                         "\\",
                                         "\\\\",
                                         "\\x",
                                         "\\x41",
                                         "\\101",
                                         "\\0",
                                         "\\n",
                                         "\\t",
                                         "\\\n",
                                         "\\\r\n",
                                         ",",
                                         " ",
                                         "\t",
                                         "a",
                                         "B",
                                         "0",
                                         "0x",
                                         "@ByteArray(",
                                         "@String(",
                                         "@Invalid()",
                                         "@Rect(",
                                         "@Size(1 2)",
                                         "@Variant(",
                                         "@DateTime(",
                                         "@@",
                                         ")",
                                         "ц",
                                         "\xFF",
                                         "[",
                                         "]",
                                         "\xEF\xBB\xBF",
                                         "x=1"};
    // The standard fixes the numbers mt19937 gives for a seed, so a failing round comes back on
    // every machine. The remainders below keep that property; the standard distributions may
    // differ from one library to another.
    std::mt19937 random(20261218);
    cli_folder folder;
    // The helper's ASSERT cannot stop this loop, so HasFailure does: the first text that the two
    // sides read differently ends the run and is the one printed.
    for (int round = 0; round < 5000 && !HasFailure(); ++round) {
        // About one text in four starts with the byte order mark, the only place where it can
        // stand at the very start apart from being drawn as the first piece.
        std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        // The count is drawn once, in the initialiser: 3 + (0 to 24), so 3 to 27 pieces.
        for (int i = 0, count = 3 + static_cast<int>(random() % 25); i < count; ++i) {
            // About one time in three the next piece is led in by the section and key being looked
            // up. If the text before it ended its line, that piece then begins the value: drawing
            // "\"" gives start_value=" with the quote left open.
            if (random() % 3 == 0) text += "[keystream]\nstart_value=";
            text += pieces[random() % std::size(pieces)];
        }
        // A file name of its own each time: Qt keeps what it read of a file it has seen.
        expect_read_as_qt_does(folder / ("halvik-" + std::to_string(round) + ".conf"), text,
                               u"keystream/start_value");
    }
}

// What Qt itself writes, our reader reads back.
TEST(ini_written_by_qt, reads_back) {
    cli_folder folder;
    const QString path = QString::fromStdString((folder / "halvik.conf").string());
    {
        // The block matters: QSettings writes its pending changes when it is destroyed, so the
        // file is complete only after the closing brace.
        QSettings qt(path, QSettings::IniFormat);
        qt.setValue("keystream/start_value", QString::fromStdString(pi));
        // A bool and a number are stored as plain words without their type, which is why they are
        // expected back as the texts "false" and "64".
        qt.setValue("transfer/flush_each_chunk", false);
        qt.setValue("transfer/chunks_in_flight", 64);
        // A leading blank, a comma, quotes, a semicolon, a Cyrillic letter and a line end in one
        // value: Qt has to quote and escape these, and our reader has to undo all of it.
        qt.setValue("other/text", QStringLiteral(" a, \"b\"; ц\n"));
        // Qt wraps a byte array in its @ByteArray(...) form. The reader must take the wrapper off
        // and must not split the content at the comma.
        qt.setValue("other/bytes", QByteArray("x,y"));
    }
    std::ifstream in((folder / "halvik.conf").string(), std::ios::binary);
    // The extra parentheses round the first argument keep the line from being parsed as a function
    // declaration. Reading through stream buffer iterators keeps blanks and line ends.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing key is recorded as a failure but gives an empty text, so the remaining keys are
    // still checked.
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
