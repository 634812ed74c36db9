// Packed BCD as a field kind: written from capital hex digits, two a byte,
// and read back as the same digits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_writer.h"
#include "poscomm/framing/packed_bcd.h"

namespace {

struct Digits {
    char* text;
};
using F = poscomm::MessageField<Digits>;

constexpr F kTwo[] = {F::PackedBCD("digits", 2, &Digits::text)};
constexpr F kFive[] = {F::PackedBCD("digits", 5, &Digits::text)};

// The packed bytes of the one field, or "" when the writer refused it.
template <std::size_t N>
std::string Packed(const F (&table)[N], const char* text) {
    // Exactly the text and its terminator, so that a read past them shows
    // under the address sanitizer.
    std::vector<char> digits(text, text + std::strlen(text) + 1);
    unsigned char frame[32];
    poscomm::FrameWriter writer(frame, sizeof frame, poscomm::FrameShape::Bare);
    writer.Put(table, Digits{digits.data()});
    const int length = writer.Finish();
    return length == 0 ? "" : std::string(reinterpret_cast<char*>(frame) + 1, table[0].width);
}

TEST(PackedBCD, PacksCapitalHexDigitsTwoAByte) {
    struct Case {
        const char* text;
        std::string packed;  // empty when refused
    };
    const Case two[] = {
        {"12AB", "\x12\xAB"},
        {"1056", "\x10\x56"},
        {"FFFF", "\xFF\xFF"},
        {"123", std::string("\x01\x23", 2)},  // padded with zeros on the left
        {"", std::string("\x00\x00", 2)},
        {"12ab", ""},  // capitals only
        {"12G4", ""},
        {"12 4", ""},
        {"12345", ""},  // more digits than the field holds
    };
    for (const Case& c : two) EXPECT_EQ(Packed(kTwo, c.text), c.packed) << c.text;
    EXPECT_EQ(Packed(kFive, "0001234567"), std::string("\x00\x01\x23\x45\x67", 5));
    EXPECT_EQ(Packed(kFive, "0000 00001"), "");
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

// Read back from a frame, every byte is a pair of digits: 0x03 (the frame's
// ETX) and 0x00 included.
TEST(PackedBCD, ReadsEveryByteBackAsTwoDigits) {
    for (const char* mid : {"0123456789", "0300123456"}) {
        const std::string frame = "\x02" + Packed(kFive, mid) + "\x03";
        ASSERT_EQ(frame.size(), 7u) << mid;
        poscomm::AnswerReader reader(frame.data(), static_cast<int>(frame.size()));
        reader.MoveTo(1);
        char read[11];
        poscomm::ReadMessage(reader, kFive, Digits{read});
        EXPECT_STREQ(read, mid);
    }
}

}  // namespace
