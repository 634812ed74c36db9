/*
 * Runs four character checks over one table, so a text's row shows side by side which of them take
 * it. The empty text separates them: the digit and hex checks refuse it, the other two accept it.
 * Hex digits count in capitals only, so "12AB" passes and "12ab" does not.
 */
#include <gtest/gtest.h>

#include "poscomm/util/util.h"

namespace {

struct ClassCase {
    const char* text;
    bool digits, hexDigits, alnum, reference;
};

// One row per text, one column per check.
constexpr ClassCase kClassCases[] = {
    {"", false, false, true, true},
    {"0123456789", true, true, true, true},
    {"12AB", false, true, true, true},
    {"12ab", false, false, true, true},
    {"ABCDEFG", false, false, true, true},
    {"A-1.B/2\\C_3", false, false, false, true},
    {"12 34", false, false, false, false},
    {"12+", false, false, false, false},
    {"ORDER#1", false, false, false, false},
    {"\xC7", false, false, false, false},  // national letters are not ASCII letters
    {"-", false, false, false, true},
};

TEST(CharClass, EachCheckAcceptsExactlyItsCharacters) {
    for (const ClassCase& c : kClassCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(poscomm::IsDigits(c.text), c.digits);
        EXPECT_EQ(poscomm::IsHexDigits(c.text), c.hexDigits);
        EXPECT_EQ(poscomm::IsAlnum(c.text), c.alnum);
        EXPECT_EQ(poscomm::IsReferenceText(c.text), c.reference);
    }
}

// Unlike the empty text, null is refused by the alphanumeric and reference checks too.
TEST(CharClass, NullIsNoText) {
    EXPECT_FALSE(poscomm::IsDigits(nullptr));
    EXPECT_FALSE(poscomm::IsHexDigits(nullptr));
    EXPECT_FALSE(poscomm::IsAlnum(nullptr));
    EXPECT_FALSE(poscomm::IsReferenceText(nullptr));
}

}  // namespace
