/*
 * Checks the in-place replacement of national code points by ASCII letters, one byte for one byte.
 */
#include <gtest/gtest.h>

#include "poscomm/util/util.h"

namespace {

TEST(TransliterateTurkish, ReplacesEachNationalCodePoint) {
    char text[] = "\"#$@[}\\]`{|~ AZaz09!";
    EXPECT_TRUE(poscomm::TransliterateTurkish(text));
    EXPECT_STREQ(text, "UOISCguGicso AZaz09!");
    // A null text is answered with false.
    EXPECT_FALSE(poscomm::TransliterateTurkish(nullptr));
}

TEST(TransliterateTurkish, ReadsAHostText) {
    char text[] = "{EK@ `PTAL ED`LD`";
    poscomm::TransliterateTurkish(text);
    EXPECT_STREQ(text, "cEKS iPTAL EDiLDi");
}

}  // namespace
