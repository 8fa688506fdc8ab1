// How a static shortens what does not fit: a path keeps its file name, a number (host:port)
// its port, and the cut is in the middle.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>

#include "winkit/controls.h"

namespace {

struct elide_case {
    const char* name;
    const char* path;
    // Turned into pixels by measuring that many "x" in the application's font, so a case does not
    // depend on one font's size: 12 means the width of twelve "x".
    int width_in_chars;  // of "x"
    const char* shown;   // expected, or null: ends with the file name
};

void PrintTo(const elide_case& c, std::ostream* os) {
    *os << c.name;
}

class path_elision : public testing::TestWithParam<elide_case> {};

// The same metrics measure the room, do the cutting and check the result. Different metrics could
// make a correct cut look too wide.
TEST_P(path_elision, keeps_what_matters) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QString::fromUtf8(GetParam().path);
    const int width = metrics.horizontalAdvance(QString(GetParam().width_in_chars, u'x'));
    const QString shown = elide_path(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    // Where the text is cut, the number of letters left depends on the font, so those cases give
    // null and only the width is checked.
    if (GetParam().shown) {
        EXPECT_EQ(shown, QString::fromUtf8(GetParam().shown));
    }
}

// The first two come back unchanged: "/tmp/a.bin" is 10 characters with room for 40 "x", and the
// second has no slash to cut at. In the last, the file name alone exceeds 10 "x", and the result
// must still fit.
INSTANTIATE_TEST_SUITE_P(
    paths, path_elision,
    testing::Values(elide_case{"fits", "/tmp/a.bin", 40, "/tmp/a.bin"},
                    elide_case{"no_folder", "запази", 40, "запази"},
                    elide_case{"folder_cut", "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/b.bin", 12, nullptr},
                    elide_case{"name_longer_than_the_label",
                               "/a/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.bin", 10, nullptr}),
    [](const testing::TestParamInfo<elide_case>& info) { return info.param.name; });

TEST(path_elision, the_folder_is_cut_and_the_name_kept) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/b.bin");
    // The room is measured from a sample of the wanted result, plus one pixel to spare. It holds
    // the whole name and a few letters of the folder in whatever font is in use, so both ends can
    // be checked.
    const QString shown =
        elide_path(path, metrics, metrics.horizontalAdvance(QStringLiteral("/aaaa…/b.bin")) + 1);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/b.bin"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/a"))) << shown.toStdString();
}

struct number_elision_case {
    const char* name;
    const char* number;
    int width_in_chars;  // of "x"
    // The part that must survive at the end: the whole number when it fits, the port when the host
    // is cut, or just the last digit when even the port is too long.
    const char* ends_with;
};

void PrintTo(const number_elision_case& c, std::ostream* os) {
    *os << c.name;
}

class number_elision : public testing::TestWithParam<number_elision_case> {};

TEST_P(number_elision, fits_and_keeps_the_port) {
    const QFontMetrics metrics(QApplication::font());
    const QString number = QString::fromUtf8(GetParam().number);
    const int width = metrics.horizontalAdvance(QString(GetParam().width_in_chars, u'x'));
    const QString shown = elide_number(number, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(GetParam().ends_with))) << shown.toStdString();
}

// In the last case the port has 30 digits and the room is 8 "x", so the width wins and only the
// final "0" is required. Without a port, the end of the host name must remain.
INSTANTIATE_TEST_SUITE_P(
    numbers, number_elision,
    testing::Values(number_elision_case{"fits", "10.0.0.2:40000", 40, "10.0.0.2:40000"},
                    number_elision_case{"long_host", "много-дълго-име-на-машина.пример.бг:40000",
                                        20, ":40000"},
                    number_elision_case{"no_port", "много-дълго-име-на-машина.пример.бг", 12, "бг"},
                    number_elision_case{"port_longer_than_the_label",
                                        "h:123456789012345678901234567890", 8, "0"}),
    [](const testing::TestParamInfo<number_elision_case>& info) { return info.param.name; });

}  // namespace
