// The host's reading of the "SS" length header: the length of a framed
// message, and how many bytes of a request to wait for.

#include "tools/poshost/wire/length_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/poshost/wire/wire_codec.h"

namespace {

TEST(PoshostLengthHeader, ReadsTheTagAndFourDigitsOrNothing) {
    struct Case {
        std::string bytes;
        bool read;
        std::size_t length;
    } cases[] = {
        {"\x02SS0051RERU", true, 51}, {"\x02SS9999", true, 9999},
        {"\x02SX0051RERU", false, 0}, {"\x02SS00A1RERU", false, 0},
        {"\x02SS 051RERU", false, 0}, {std::string("\x02SS12\0\0", 7), false, 0},
        {"\x02SS005", false, 0},  // the field is cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::size_t length = 0;
        EXPECT_EQ(poshost::ReadLengthField(c.bytes.data(), c.bytes.size(), length), c.read);
        EXPECT_EQ(length, c.length);
    }
}

TEST(PoshostLengthHeader, AnEnvelopeSaysHowLongTheRequestIs) {
    struct Case {
        std::string received;
        std::size_t expected;
    } cases[] = {
        {"\x02SS1100ENCTRV", 0},       // too few bytes to tell
        {"\x02SS1100ENCTRVX1", 1100},  // an envelope
        {"\x02SS3000ENCTRVX1", 2048},  // never more than the wire holds
        {"\x02SS1100ENCTRVY1", 1056},  // no envelope marker: a cipher frame
        {"\x02SS11A0ENCTRVX1", 1056},  // no length: a cipher frame
        {"\x7fSS1100ENCTRVX1", 1056},  // no STX: a cipher frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(poshost::ExpectedRequestLength(c.received), c.expected);
    }
}

}  // namespace
