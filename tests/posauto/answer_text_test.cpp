// The text rules of the automation class's answer fields.
#include "posauto/answer_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace poscomm {
namespace {

using namespace std::string_literals;

// Table-driven checks of two text helpers, one that forces a value to an exact width and one that
// tidies a received field, followed by checks on a random three-digit number. The tables use
// std::string with the s suffix where a value holds a NUL, since a plain literal would end there.
struct FixedCase {
    std::string value;
    size_t width;
    std::string stored;
};

TEST(FixedWidth, KeepsTheFirstCharactersAndPadsWithSpaces) {
    const FixedCase cases[] = {
        {"ABCDEFGH", 6, "ABCDEF"},
        {"A", 6, "A     "},
        {"", 5, "     "},
        {"12345", 5, "12345"},
        {"1\0"
         "23"s,
         6,
         "1\0"
         "23  "s},  // a NUL is an ordinary character here
        {" x", 1, " "},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(FixedWidth(c.value, c.width), c.stored) << "value '" << c.value << "'";
    }
}

struct CleanCase {
    std::string text;
    std::string clean;
};

// The cut has to come before the trim: " ok \0 left over " becomes " ok " and then "ok", whereas
// trimming first would leave "ok ".
TEST(CleanField, CutsAtTheFirstNulAndTrimsSpacesOnly) {
    const CleanCase cases[] = {
        {"AB\0CD"s, "AB"},
        {"  value  ", "value"},
        {"\0anything"s, ""},
        {"      ", ""},
        {"", ""},
        {"two  words ", "two  words"},
        {"\tTAB\t", "\tTAB\t"},
        {" ok \0 left over "s, "ok"},
        {"FULLWIDTH", "FULLWIDTH"},
    };
    for (const CleanCase& c : cases) {
        EXPECT_EQ(CleanField(c.text), c.clean) << "text of " << c.text.size() << " characters";
    }
}

TEST(Random3Digits, GivesThreeDigitsFrom001To999AndLeavesRandAlone) {
    std::srand(77);
    // The first draw after seed 77. Seeding again with 77 must give it once more after the loop,
    // unless Random3Digits touched rand's state.
    const int expectedNext = std::rand();
    std::srand(77);
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string n = Random3Digits();
        ASSERT_EQ(n.size(), 3u);
        ASSERT_TRUE(n.find_first_not_of("0123456789") == std::string::npos) << n;
        ASSERT_NE(n, "000");
        seen.insert(n);
    }
    EXPECT_EQ(std::rand(), expectedNext) << "the process generator was reseeded or drawn from";
    // 2000 even draws from 999 values should hit about 864 different ones, so 800 leaves room for
    // chance.
    EXPECT_GT(seen.size(), 800u) << "numbers are not spread over the range";
}

TEST(Random3Digits, TwoCallsInOneSecondDiffer) {
    int differing = 0;
    for (int i = 0; i < 20; ++i) differing += Random3Digits() != Random3Digits();
    // Equal neighbours may happen by chance, so up to four pairs are tolerated; seeding by the
    // second would make nearly all equal.
    EXPECT_GT(differing, 15);
}

}  // namespace
}  // namespace poscomm
