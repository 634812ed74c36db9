/*
 * Pins how numbers are read from text: leading blanks and a sign are accepted, reading stops at
 * the first character that does not fit, and text without a number gives 0. Values too large
 * saturate as integers and become infinite as doubles, and the decimal point is a dot in every
 * locale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

#include "poscomm/util/util.h"

namespace {

struct IntCase {
    const char* text;
    long value;
};

// The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit long, the
// size it has on Windows.
constexpr IntCase kIntCases[] = {
    {"0", 0},
    {"255", 255},
    {"00120", 120},
    {"  \t\n42", 42},
    {"+7", 7},
    {"-13", -13},
    {"12ab", 12},
    {"abc", 0},
    {"", 0},
    {"- 5", 0},
    {"1.9", 1},
    {"--1", 0},
    {"+", 0},
    {"2147483647", 2147483647L},
    {"-2147483648", -2147483647L - 1},
};

TEST(TextToInt, ReadsSignAndLeadingDigits) {
    for (const IntCase& c : kIntCases) {
        EXPECT_EQ(poscomm::TextToInt(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(poscomm::TextToInt(nullptr), 0);
}

TEST(TextToInt, SaturatesInsteadOfOverflowing) {
    // The text exceeds a 64-bit long too, so the limit is reached whatever size long has.
    EXPECT_EQ(poscomm::TextToInt("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(poscomm::TextToInt("-99999999999999999999999"), LONG_MIN);
}

struct DoubleCase {
    const char* text;
    double value;
};

// An exponent without digits is dropped, so "1e+" gives 1. Hex, "inf" and "nan", which strtod
// would accept, are not numbers here: "0x10" stops after its 0.
constexpr DoubleCase kDoubleCases[] = {
    {"1.5", 1.5},
    {"  -2.25", -2.25},
    {"+.5", 0.5},
    {"5.", 5.0},
    {"1e3", 1000.0},
    {"2.5E-1", 0.25},
    {"1e", 1.0},
    {"1e+", 1.0},
    {"7x", 7.0},
    {".", 0.0},
    {"abc", 0.0},
    {"", 0.0},
    {"1,5", 1.0},
    {"0x10", 0.0},
    {"inf", 0.0},
    {"nan", 0.0},
    {"1000", 1000.0},
    {"1e-400", 0.0},
    // Whole numbers on both sides of the fifteen digits read directly.
    {"-0", 0.0},
    {"999999999999999", 999999999999999.0},
    {"0000000000000000042", 42.0},
    {"12345678901234567", 12345678901234567.0},
};

TEST(TextToDouble, ReadsADecimalNumberOnly) {
    for (const DoubleCase& c : kDoubleCases) {
        EXPECT_DOUBLE_EQ(poscomm::TextToDouble(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(poscomm::TextToDouble(nullptr), 0.0);
    EXPECT_TRUE(std::isinf(poscomm::TextToDouble("1e400")));
}

TEST(TextToDouble, IgnoresTheLocalesDecimalPoint) {
    const char* comma[] = {"de_DE.UTF-8", "tr_TR.UTF-8", "fr_FR.UTF-8", "de_DE", "German"};
    // Copied, because a later setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : comma) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const double value = poscomm::TextToDouble("1.5");
    // Restored before the check, as the locale holds for the whole process and later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(value, 1.5);
}

}  // namespace
