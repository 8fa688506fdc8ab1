/*
 * Holds the text conversions to exact results: UTF-16 to UTF-8 and back, cutting UTF-8 at a byte
 * limit, counting its characters, and reading and writing hex digits. Well-formed text has to
 * survive both directions, while broken input is tested one way only, because the replacement
 * character no longer tells what stood in its place. The conversion suites share one case type,
 * with the input in one field and the expected result in the other.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct utf16_case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

std::ostream& operator<<(std::ostream& out, const utf16_case& c) {
    return out << c.name;
}

class WellFormedText : public testing::TestWithParam<utf16_case> {};

TEST_P(WellFormedText, ConvertsBothWays) {
    EXPECT_EQ(to_utf8(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(from_utf8(GetParam().utf8), GetParam().utf16);
}

// U+1F600 shows the pair arithmetic: less 0x10000 it is 0xF600, whose upper bits give 0xD83D and
// lower ten bits 0xDE00, against four bytes in UTF-8. Its literal is split before the "b" because
// a hex escape takes in every hex digit that follows. The Nul case gives a length, since a plain
// literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, WellFormedText,
    testing::Values(utf16_case{"Empty", u"", ""}, utf16_case{"Ascii", u"pc7:512", "pc7:512"},
                    utf16_case{"Bulgarian", u"твоят номер:",
                               "\xD1\x82\xD0\xB2\xD0\xBE\xD1\x8F\xD1\x82 "
                               "\xD0\xBD\xD0\xBE\xD0\xBC\xD0\xB5\xD1\x80:"},
                    utf16_case{"ThreeBytes", u"\u20AC\uFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
                    utf16_case{"SurrogatePair", u"a\U0001F600b",
                               "a\xF0\x9F\x98\x80"
                               "b"},
                    utf16_case{"HighestCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    utf16_case{"Nul", std::u16string(1, u'\0'), std::string(1, '\0')}),
    [](const testing::TestParamInfo<utf16_case>& info) { return std::string(info.param.name); });

class BrokenUtf16 : public testing::TestWithParam<utf16_case> {};

TEST_P(BrokenUtf16, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(to_utf8(GetParam().utf16), GetParam().utf8);
}

const std::string fffd = "\xEF\xBF\xBD";

// The strings are built from code units because a literal cannot spell a lone surrogate. In
// TwoHighsThenLow only the first high is replaced; the second still pairs with the low.
INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenUtf16,
    testing::Values(utf16_case{"LoneHigh", std::u16string{u'a', 0xD83D, u'b'}, "a" + fffd + "b"},
                    utf16_case{"HighAtEnd", std::u16string{u'a', 0xD83D}, "a" + fffd},
                    utf16_case{"LoneLow", std::u16string{0xDE00}, fffd},
                    utf16_case{"Reversed", std::u16string{0xDE00, 0xD83D}, fffd + fffd},
                    utf16_case{"TwoHighsThenLow", std::u16string{0xD83D, 0xD83D, 0xDE00},
                               fffd + "\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<utf16_case>& info) { return std::string(info.param.name); });

class BrokenUtf8 : public testing::TestWithParam<utf16_case> {};

// Each maximal piece of a broken sequence becomes one U+FFFD, and the byte that broke it is
// read again as the start of what follows.
TEST_P(BrokenUtf8, BecomesReplacementCharacters) {
    EXPECT_EQ(from_utf8(GetParam().utf8), GetParam().utf16);
}

// The second byte decides how much is replaced at once. After E0 it must be at least A0, after ED
// at most 9F and after F4 at most 8F, so in those cases the lead fails alone and each following 80
// counts again: three or four replacements. E2 82 is a valid beginning, so cut short it gives just
// one.
INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenUtf8,
    testing::Values(utf16_case{"LoneContinuation", u"a\uFFFDb",
                               "a\x80"
                               "b"},
                    utf16_case{"OverlongTwoBytes", u"\uFFFD\uFFFD", "\xC0\x80"},
                    utf16_case{"OverlongThreeBytes", u"\uFFFD\uFFFD\uFFFD", "\xE0\x80\x80"},
                    utf16_case{"EncodedSurrogate", u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},
                    utf16_case{"AboveHighestCodePoint", u"\uFFFD\uFFFD\uFFFD\uFFFD",
                               "\xF4\x90\x80\x80"},
                    utf16_case{"CutAtEnd", u"a\uFFFD", "a\xE2\x82"},
                    utf16_case{"CutBeforeAscii", u"\uFFFDA",
                               "\xE2\x82"
                               "A"},
                    utf16_case{"CutFourBytes", u"\uFFFD\u20AC", "\xF0\x9F\x98\xE2\x82\xAC"},
                    utf16_case{"NeverALead", u"\uFFFD\uFFFD", "\xF5\xFF"}),
    [](const testing::TestParamInfo<utf16_case>& info) { return std::string(info.param.name); });

struct utf8_cut_case {
    const char* name;
    std::string text;
    // Counted in bytes, not characters: with 5, "жаба" would be cut after the first byte of its
    // third letter, so only 4 bytes stay.
    std::size_t limit;
    std::string kept;
};

class Utf8Cut : public testing::TestWithParam<utf8_cut_case> {};

TEST_P(Utf8Cut, KeepsWholeCharactersOnly) {
    EXPECT_EQ(cut_utf8(GetParam().text, GetParam().limit), GetParam().kept);
}

// "жаба" is four two-byte characters; "€" is three bytes.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Cut,
                         testing::Values(utf8_cut_case{"shorter", "abc", 5, "abc"},
                                         utf8_cut_case{"exact", "abc", 3, "abc"},
                                         utf8_cut_case{"ascii", "abcdef", 4, "abcd"},
                                         utf8_cut_case{"on_a_boundary", "жаба", 4, "жа"},
                                         utf8_cut_case{"inside_a_character", "жаба", 5, "жа"},
                                         utf8_cut_case{"inside_three_bytes", "a€", 3, "a"},
                                         utf8_cut_case{"nothing_fits", "€", 2, ""},
                                         utf8_cut_case{"zero", "abc", 0, ""}),
                         [](const testing::TestParamInfo<utf8_cut_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(Utf8Characters, CountsCharactersNotBytes) {
    EXPECT_EQ(utf8_characters(""), 0u);
    EXPECT_EQ(utf8_characters("abc"), 3u);
    EXPECT_EQ(utf8_characters("жаба"), 4u);
    EXPECT_EQ(utf8_characters("a€b"), 3u);
    // A continuation byte has the top bits 10. "ж" is D0 B6: the lead D0 is 11010000 and B6 is
    // 10110110.
    EXPECT_FALSE(is_utf8_continuation('a'));
    EXPECT_FALSE(is_utf8_continuation(static_cast<char>(0xD0)));
    EXPECT_TRUE(is_utf8_continuation(static_cast<char>(0xB6)));
}

TEST(HexDigits, ReadBothCasesAndWriteEither) {
    for (unsigned value = 0; value < 16; ++value) {
        EXPECT_EQ(hex_digit_value(static_cast<unsigned char>(upper_hex_digit(value))),
                  static_cast<int>(value));
        EXPECT_EQ(hex_digit_value(static_cast<unsigned char>(lower_hex_digit(value))),
                  static_cast<int>(value));
    }
    // Only the low four bits choose the digit, so larger values need no masking by the caller.
    EXPECT_EQ(upper_hex_digit(0xAB), 'B');
    EXPECT_EQ(lower_hex_digit(0x1C), 'c');
    // These are mostly the direct neighbours of the digit and letter ranges. "ф" is U+0444, whose
    // low byte is 'D', so it would read as 13 if the value were narrowed to a byte.
    for (const char32_t other : {U'g', U'G', U'/', U':', U'@', U'`', U' ', U'ф'})
        EXPECT_EQ(hex_digit_value(other), -1);
}

}  // namespace
