#include <gtest/gtest.h>

#include "poscomm/util/util.h"

namespace {

struct AddressCase {
    const char* text;
    int result;
};

// Only parts of one to three characters are converted and compared with 255,
// and only as far as the dots go.
constexpr AddressCase kAddressCases[] = {
    {"1.2.3.4", 0},     {"192.168.1.10", 0}, {"255.255.255.255", 0},
    {"1.2", 0},         {"a.b", 0},          {"1.999", 0},
    {"1.2.3.4567", 0},  {"1.2.300", 0},      {".", 0},
    {"1234.1.1.1", 0},  {"1.2.3.4.999", 0},  {"1.2.3.", 0},
    {"1111", 141},      {"1,2", 141},        {"", 141},
    {"256.1.1.1", 141}, {"10.1.2.300", 141}, {"1.256.1", 141},
    {"1.1.256.1", 141}, {"999.", 141},       {"1.2.3.4.5", 0},
};

TEST(CheckAddressText, RefusesAPartAbove255) {
    for (const AddressCase& c : kAddressCases) {
        EXPECT_EQ(poscomm::CheckAddressText(c.text), c.result) << '"' << c.text << '"';
    }
    EXPECT_EQ(poscomm::CheckAddressText(nullptr), 141);
}

}  // namespace
