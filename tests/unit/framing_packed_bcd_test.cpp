#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/framing/framing.h"

namespace {

struct PackCase {
    const char* text;
    int count;
    std::string packed;  // empty when refused
    const char* errorText;
};

const PackCase kPackCases[] = {
    {"12AB", 4, "\x12\xAB", ""},
    {"0001234567", 10, std::string("\x00\x01\x23\x45\x67", 5), ""},
    {"1056", 4, "\x10\x56", ""},
    {"FFFF", 4, "\xFF\xFF", ""},
    // The text is reported as it stands: pairs before the bad one are packed.
    {"12ab", 4, "",
     "UNABLE TO CONVERT DATA TO PACKED BCD - \x12"
     "2ab, 4"},
    {"12G4", 4, "",
     "UNABLE TO CONVERT DATA TO PACKED BCD - \x12"
     "2G4, 4"},
    {"0000 00001", 10, "", "UNABLE TO CONVERT DATA TO PACKED BCD - , 10"},
    {"123", 3, "", "UNABLE TO CONVERT DATA TO PACKED BCD - 123, 3"},
    // A text that ends before count: nothing behind its terminator is read.
    {"12", 4, "",
     "UNABLE TO CONVERT DATA TO PACKED BCD - \x12"
     "2, 4"},
};

TEST(PackedBCD, PacksPairsOfCapitalHexDigitsInPlace) {
    for (const PackCase& c : kPackCases) {
        std::string errorText;
        // Exactly the text and its terminator, so that a read past them shows
        // under the address sanitizer.
        std::vector<char> bytes(c.text, c.text + std::strlen(c.text) + 1);
        char* text = bytes.data();
        const int packed = poscomm::ToPackedBCD(text, c.count, errorText);
        EXPECT_EQ(packed, c.packed.empty() ? 0 : 1) << c.text;
        if (packed) {
            EXPECT_EQ(std::string(text, c.packed.size()), c.packed) << c.text;
        }
        EXPECT_EQ(errorText, c.errorText) << c.text;
    }
}

TEST(PackedBCD, ExpandsBackInPlaceWithCapitals) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"\x10\x56", "1056"},
        {std::string("\x00\x01\x23\x45\x67", 5), "0001234567"},
        {"\xAB\xCD\xEF", "ABCDEF"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        c.bytes.copy(buffer, c.bytes.size());
        EXPECT_EQ(poscomm::PackedBCDToAscii(buffer, static_cast<int>(c.bytes.size())), 1);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(PackedBCD, RoundTripsAMerchantId) {
    std::string errorText;
    char mid[11] = "0123456789";
    ASSERT_EQ(poscomm::ToPackedBCD(mid, 10, errorText), 1);
    ASSERT_EQ(poscomm::PackedBCDToAscii(mid, 5), 1);
    EXPECT_STREQ(mid, "0123456789");
}

}  // namespace
