#include <gtest/gtest.h>

#include <string>

#include "poscomm/framing/framing.h"

namespace {

using poscomm::CHostMessage;
using poscomm::CPacketFormaterException;
using poscomm::CTARVIXReqException;
using poscomm::CTARVIXRespException;

// A minimal answer: the frame length and a two-character tag, read the way
// every formatter-built answer reads its frame.
class TagAnswer : public CHostMessage {
  public:
    TagAnswer(const char* bytes, int count) {
        SetReceived(bytes, count);
        if (TagAnswer::Parse() == 0) throw CTARVIXRespException(301, GetErrorText());
    }
    int Build() override { return 0; }
    int Parse() override {
        cursor = 3;
        if (!ParseMessageLength()) return 0;
        tag = std::string(received + cursor, 2);
        cursor += 2;
        return 1;
    }
    int FrameLength() const { return receivedLength; }
    int Cursor() const { return cursor; }
    std::string LengthText() const { return lengthText; }

    std::string tag;
};

struct LengthCase {
    std::string frame;
    bool parses;
    int frameLength;
};

const LengthCase kLengthCases[] = {
    {std::string("\x02SS0011OK\x03\x00", 11), true, 11},
    // Information only: a length that disagrees with the bytes still parses.
    {std::string("\x02SS0999OK\x03\x00", 11), true, 999},
    {std::string("\x02SS00A1OK\x03\x00", 11), false, 0},
    {std::string("\x02SS 011OK\x03\x00", 11), false, 0},
    {std::string("\x02SS-011OK\x03\x00", 11), false, 0},
    {std::string("\x02SS\0\0\0\0", 7), false, 0},
};

TEST(HostMessage, ReadsTheFourDigitFrameLength) {
    for (const LengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.frame.substr(3, 4));
        try {
            TagAnswer answer(c.frame.data(), static_cast<int>(c.frame.size()));
            ASSERT_TRUE(c.parses);
            EXPECT_EQ(answer.FrameLength(), c.frameLength);
            EXPECT_EQ(answer.LengthText(), c.frame.substr(3, 4));
            EXPECT_EQ(answer.tag, "OK");
            EXPECT_EQ(answer.Cursor(), 9);
        } catch (const CPacketFormaterException& e) {
            ASSERT_FALSE(c.parses);
            EXPECT_EQ(e.GetCode(), 301);
            EXPECT_EQ(e.GetText(), "");  // a bad length field leaves no text
        }
    }
}

TEST(HostMessage, KeepsAtMostOnePacketOfReceivedBytes) {
    std::string big = std::string("\x02SS3000OK", 9) + std::string(3000, 'z');
    TagAnswer answer(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(answer.FrameLength(), 3000);
    EXPECT_EQ(answer.tag, "OK");
}

TEST(HostMessage, IgnoresAnEmptyReception) {
    // Nothing arrived: the zeroed buffer has no length field.
    EXPECT_THROW(TagAnswer(nullptr, 11), CTARVIXRespException);
    EXPECT_THROW(TagAnswer("\x02SS0011OK", 0), CTARVIXRespException);
}

TEST(MessageExceptions, CarryTheirCodeAndTextThroughTheBase) {
    try {
        throw CTARVIXReqException(152, "INVALID AMOUNT");
    } catch (const CPacketFormaterException& e) {
        EXPECT_EQ(e.GetCode(), 152);
        EXPECT_EQ(e.GetCodeText(), "152");
        EXPECT_EQ(e.GetText(), "INVALID AMOUNT");
    }
    try {
        throw CTARVIXRespException(-7, "");
    } catch (const CTARVIXRespException& e) {
        const CTARVIXRespException copy(e);
        EXPECT_EQ(copy.GetCodeText(), "-7");
        EXPECT_EQ(copy.GetText(), "");
    }
}

}  // namespace
