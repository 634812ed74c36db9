#include <gtest/gtest.h>

#include <string>

#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_header.h"

namespace {

using poscomm::AnswerReader;
using poscomm::Blanks;
using poscomm::FieldKind;

struct LengthCase {
    std::string frame;
    bool read;
    int frameLength;
};

const LengthCase kLengthCases[] = {
    {std::string("\x02SS0011OK\x03\x00", 11), true, 11},
    // Information only: a length that disagrees with the bytes is still read.
    {std::string("\x02SS0999OK\x03\x00", 11), true, 999},
    {std::string("\x02SS00A1OK\x03\x00", 11), false, 0},
    {std::string("\x02SS 011OK\x03\x00", 11), false, 0},
    {std::string("\x02SS-011OK\x03\x00", 11), false, 0},
    {std::string("\x02SS\0\0\0\0", 7), false, 0},
    // Four digits or nothing: a zero byte inside the field is no end of it.
    {std::string("\x02SS12\0\0OK\x03\x00", 11), false, 0},
    {std::string("\x02SS001\0OK\x03\x00", 11), false, 0},
    // Nothing arrived, or the field lies behind the bytes received.
    {std::string(), false, 0},
    {std::string("\x02SS", 3), false, 0},
};

TEST(AnswerReader, ReadsTheFourDigitFrameLengthWithinTheAnswer) {
    for (const LengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.frame.size() > 3 ? c.frame.substr(3, 4) : c.frame);
        const AnswerReader reader(c.frame.data(), static_cast<int>(c.frame.size()));
        int length = 0;
        EXPECT_EQ(reader.ReadFrameLength(length), c.read);
        EXPECT_EQ(length, c.frameLength);
    }
    int length = 0;
    EXPECT_FALSE(AnswerReader(nullptr, 11).ReadFrameLength(length));
}

TEST(AnswerReader, TheLengthTagIsSSBehindSTXWithinTheBytesHeld) {
    EXPECT_TRUE(poscomm::HasLengthTag("\x02SS0011", 7));
    EXPECT_TRUE(poscomm::HasLengthTag("\x02SS", 3));
    EXPECT_FALSE(poscomm::HasLengthTag("\x02SS", 2));
    EXPECT_FALSE(poscomm::HasLengthTag("\x02Ss0011", 7));
    EXPECT_FALSE(poscomm::HasLengthTag("SS0011", 6));
    EXPECT_FALSE(poscomm::HasLengthTag(nullptr, 7));
}

TEST(AnswerReader, NeverReadsPastTheAnswersEnd) {
    constexpr FieldKind kText = FieldKind::Text;
    constexpr FieldKind kRaw = FieldKind::Bytes;
    // The payload ends before ETX and LRC; the bytes behind are not the answer's.
    const std::string frame = std::string("\x02SS0015 AB CD\x03L", 15) + "BEHIND";
    AnswerReader reader(frame.data(), static_cast<int>(frame.size()));
    reader.EndAtPayload(15);
    EXPECT_EQ(reader.End(), 13);
    char out[8];
    reader.Read(7, 6, kText, out);
    EXPECT_STREQ(out, "AB CD");
    reader.Read(7, 6, kText, out, Blanks::Kept);
    EXPECT_STREQ(out, " AB CD");
    reader.Read(10, 6, kRaw, out);  // cut at the payload's end, zeros behind
    EXPECT_EQ(std::string(out, 7), std::string(" CD\0\0\0\0", 7));
    reader.Read(13, 6, kRaw, out);
    EXPECT_EQ(std::string(out, 7), std::string(7, '\0'));
    EXPECT_FALSE(reader.Holds(10, " CD\x03", 4));
    EXPECT_EQ(reader.At(13), 0);

    // Without a length, an answer ends at the bytes received, and a text at
    // ETX; bytes are binary and hold the 0x03 like any other byte.
    const AnswerReader held(frame.data(), 16);
    held.Read(7, 6, kRaw, out);
    EXPECT_STREQ(out, " AB CD");
    held.Read(10, 6, kText, out, Blanks::Kept);
    EXPECT_STREQ(out, " CD");
    held.Read(10, 6, kRaw, out);
    EXPECT_EQ(std::string(out, 7), std::string(" CD\x03LB\0", 7));

    // A card answer ends at its first ETX.
    const AnswerReader card =
        AnswerReader::ToFirstETX(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(card.End(), 13);
    EXPECT_TRUE(card.Contains(1, "CD"));
    EXPECT_FALSE(card.Contains(1, "BEHIND"));
}

TEST(AnswerReader, TablesMoveThePositionOverEveryRow) {
    struct Target {
        char* code;
        char* name;
    };
    using F = poscomm::MessageField<Target>;
    constexpr F kRows[] = {
        F::Number("code", 2, &Target::code),
        F::Skipped("filler", 3),
        F::Text("name", 4, &Target::name),
    };
    static_assert(poscomm::FieldOffset(kRows, 2, 7) == 12, "name follows code and filler");
    static_assert(poscomm::LayoutWidth(kRows) == 9, "the widths add up");
    const std::string answer = "\x02SS001607xyz AB \x03L";
    AnswerReader reader(answer.data(), static_cast<int>(answer.size()));
    reader.MoveTo(7);
    char code[3];
    char name[5];
    poscomm::ReadMessage(reader, kRows, Target{code, name});
    EXPECT_STREQ(code, "07");
    EXPECT_STREQ(name, "AB");
    EXPECT_EQ(reader.Position(), 16);
}

}  // namespace
