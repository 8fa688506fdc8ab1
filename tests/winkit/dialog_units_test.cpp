// Dialog units to pixels, with MulDiv's rounding.
#include <gtest/gtest.h>
#include <QRect>

#include "winkit/dialog_units.h"

namespace {

struct mul_div_case {
    int a, b, c, expected;
};

void PrintTo(const mul_div_case& m, std::ostream* os) {
    *os << m.a << " * " << m.b << " / " << m.c;
}

class mul_div_test : public testing::TestWithParam<mul_div_case> {};

TEST_P(mul_div_test, rounds_to_nearest_halves_away_from_zero) {
    const mul_div_case& m = GetParam();
    EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.expected);
}

INSTANTIATE_TEST_SUITE_P(cases, mul_div_test,
                         testing::Values(mul_div_case{7, 7, 4, 12},   // 12.25
                                         mul_div_case{2, 3, 4, 2},    // 1.5
                                         mul_div_case{1, 1, 4, 0},    // 0.25
                                         mul_div_case{-2, 3, 4, -2},  // -1.5
                                         mul_div_case{2, -3, 4, -2},  // -1.5
                                         mul_div_case{3, 3, -4, -2},  // -2.25
                                         mul_div_case{172, 385, 208, 318},
                                         mul_div_case{1 << 20, 1 << 20, 1 << 10, 1 << 30},
                                         mul_div_case{5, 5, 0, -1}));

TEST(dialog_units, map_the_average_letter_width_and_the_height) {
    // With 52 letters 416 pixels wide the average is 8: 4 units are 8 pixels across, and
    // with a height of 16, 8 units are 16 pixels down.
    const dialog_base_units base{416, 16};
    EXPECT_EQ(MapDialogRect(QRect(7, 74, 50, 14), base), QRect(14, 148, 100, 28));
    // A fraction of a pixel is kept until the end: 385 / 52 = 7.40...
    EXPECT_EQ(MapDialogRect(QRect(69, 0, 72, 0), dialog_base_units{385, 14}),
              QRect(128, 0, 133, 0));
}

}  // namespace
