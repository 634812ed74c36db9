/*
 * Checks the point sum over a table of cases, then at the limits of int. Each share is base x
 * factor / 100, rounded on its own before the extra is added: 1000 with 1.5 and 2.5 gives 15 + 25
 * = 40, and an extra of 7 makes it 47.
 */
#include <gtest/gtest.h>

#include <climits>

#include "poscomm/util/util.h"

namespace {

struct PointsCase {
    const char* base;
    const char* factor1;
    const char* factor2;
    const char* extra;
    int points;
};

constexpr PointsCase kPointsCases[] = {
    {"1000", "1.5", "2.5", "", 40},  {"1000", "1.5", "2.5", "7", 47},
    {"1000", "1.5", "2.5", "0", 40}, {"1000", "1.5", "2.5", "-5", 35},
    {"1", "0.5", "0", "", 0},                                   // 0.005 rounds down
    {"100", "0.5", "0.5", "", 2},                               // 0.5 and 0.5 each round up
    {"100", "0.49", "0", "", 0},     {"150", "1", "1", "", 4},  // 1.5 + 1.5
    {"12345", "2", "0", "", 247},                               // 246.9
    {"abc", "1.5", "2.5", "7", 7},   {"", "", "", "", 0},
};

TEST(CalculatePoints, RoundsEachShareHalfUpAndAddsTheExtra) {
    for (const PointsCase& c : kPointsCases) {
        EXPECT_EQ(poscomm::CalculatePoints(c.base, c.factor1, c.factor2, c.extra), c.points)
            << c.base << " x " << c.factor1 << " / " << c.factor2 << " + " << c.extra;
    }
    // A null extra counts as none, like the empty text in the table.
    EXPECT_EQ(poscomm::CalculatePoints("1000", "1.5", "2.5", nullptr), 40);
}

TEST(CalculatePoints, HugeHostFiguresSaturate) {
    // The sum lies far outside int, so the result stops at the limit on its side.
    EXPECT_EQ(poscomm::CalculatePoints("1e300", "1", "1", ""), INT_MAX);
    EXPECT_EQ(poscomm::CalculatePoints("-1e300", "1", "1", ""), INT_MIN);
}

}  // namespace
