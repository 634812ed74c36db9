/*
 * Checks the packet builder that turns a payload into a host frame: STX, SS, a four-digit length,
 * the payload, ETX and an LRC. The steps build on one another: the payload goes in first, then the
 * length in front of it, then the framing around both, and a small helper names the step that
 * refused. Expected frames are written out as bytes, so a changed layout shows up here. The
 * remaining tests cover the 2048-byte limit, refused calls, the shift and the reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "poscomm/framing/framing.h"

namespace {

using poscomm::CPacketFormater;

std::string Bytes(const CPacketFormater& packet) {
    // Built from pointer and length, since a frame may hold zero bytes that would end a C string
    // early.
    return std::string(packet.GetData(), static_cast<size_t>(packet.GetLength()));
}

// Appends count bytes of 'x' and gives the header and framing; returns the
// step that failed ("" when all passed).
std::string FrameOfPayload(CPacketFormater& packet, int count) {
    const std::string payload(static_cast<size_t>(count), 'x');
    if (!packet.AddData(payload.data(), count)) return "AddData";
    if (!packet.AddMessageLength()) return "AddMessageLength";
    if (!packet.AddFraming()) return "AddFraming";
    return "";
}

TEST(PacketFormater, FramesAPayloadByteForByte) {
    CPacketFormater packet;
    // The length field counts the whole frame: STX 1, SS 2, digits 4, payload 2, ETX 1 and LRC 1
    // make 11, hence 0011.
    ASSERT_EQ(packet.AddData("AB", 2), 1);
    ASSERT_EQ(packet.AddMessageLength(), 1);
    ASSERT_EQ(packet.AddFraming(), 1);
    // The LRC of S S 0 0 1 1 A B ETX is zero: the pairs cancel and A^B = ETX.
    EXPECT_EQ(Bytes(packet), std::string("\x02SS0011AB\x03\x00", 11));

    packet.Reset();
    ASSERT_EQ(packet.AddData("TVX\0", 4), 1);  // zero bytes travel as they are
    ASSERT_EQ(packet.AddMessageLength(), 1);
    ASSERT_EQ(packet.AddFraming(), 1);
    // The LRC runs from the first S through ETX and leaves STX out. The payload's zero byte is not
    // listed because XOR with zero changes nothing.
    const char lrc = 'S' ^ 'S' ^ '0' ^ '0' ^ '1' ^ '3' ^ 'T' ^ 'V' ^ 'X' ^ 0x03;
    EXPECT_EQ(Bytes(packet), std::string("\x02SS0013TVX\0\x03", 12) + lrc);
}

TEST(PacketFormater, AFortyTwoBytePayloadGivesAFiftyOneByteFrame) {
    CPacketFormater packet;
    ASSERT_EQ(FrameOfPayload(packet, 42), "");
    const std::string frame = Bytes(packet);
    ASSERT_EQ(frame.size(), 51u);
    EXPECT_EQ(frame.substr(0, 7), "\x02SS0051");
    EXPECT_EQ(frame[49], '\x03');
    char lrc = 0;
    for (int i = 1; i <= 49; ++i) lrc ^= frame[i];
    EXPECT_EQ(frame[50], lrc);
}

struct CapacityCase {
    int payload;
    const char* failingStep;
    const char* errorText;
};

// Framing costs 9 bytes: 6 for SS and the length, 3 for STX, ETX and LRC. So 2039 + 9 = 2048 just
// fits, 2040 + 6 = 2046 leaves no room for the last 3, and 2043 + 6 = 2049 already fails at the
// length. The number in the text is the length held when the step was refused.
constexpr CapacityCase kCapacityCases[] = {
    {2039, "", ""},
    {2040, "AddFraming", "UNABLE TO ADD STX-ETX-LRC TO PACKET, PACKET IS TOO SMALL - 2046"},
    {2042, "AddFraming", "UNABLE TO ADD STX-ETX-LRC TO PACKET, PACKET IS TOO SMALL - 2048"},
    {2043, "AddMessageLength",
     "UNABLE TO ADD SS MESSAGE LENGTH TO PACKET, PACKET IS TOO SMALL - 2043"},
    {2048, "AddMessageLength",
     "UNABLE TO ADD SS MESSAGE LENGTH TO PACKET, PACKET IS TOO SMALL - 2048"},
    {2049, "AddData", "UNABLE TO ADD DATA TO PACKET, PACKET IS TOO SMALL - 0"},
};

TEST(PacketFormater, NeverGrowsPastItsCapacity) {
    for (const CapacityCase& c : kCapacityCases) {
        CPacketFormater packet;
        EXPECT_EQ(FrameOfPayload(packet, c.payload), c.failingStep) << c.payload;
        EXPECT_EQ(packet.GetErrorText(), c.errorText) << c.payload;
    }
    CPacketFormater full;
    ASSERT_EQ(FrameOfPayload(full, 2039), "");
    EXPECT_EQ(full.GetLength(), 2048);
    EXPECT_EQ(std::string(full.GetData() + 1, 6), "SS2048");
}

TEST(PacketFormater, FailuresKeepTheDataAndLeaveTheErrorCode) {
    CPacketFormater packet;
    const int codeBefore = packet.GetErrorCode();
    EXPECT_EQ(packet.GetErrorText(), "");

    // An empty packet has room enough, yet it is refused with the same text and a length of 0.
    EXPECT_EQ(packet.AddMessageLength(), 0);
    EXPECT_EQ(packet.GetErrorText(),
              "UNABLE TO ADD SS MESSAGE LENGTH TO PACKET, PACKET IS TOO SMALL - 0");
    EXPECT_EQ(packet.AddFraming(), 0);
    EXPECT_EQ(packet.GetErrorText(),
              "UNABLE TO ADD STX-ETX-LRC TO PACKET, PACKET IS TOO SMALL - 0");

    ASSERT_EQ(packet.AddData("KEEP", 4), 1);
    EXPECT_EQ(packet.AddData(nullptr, 4), 0);
    EXPECT_EQ(packet.GetErrorText(),
              "UNABLE TO ADD DATA TO PACKET, DATA PTR IS NULL OR DATA LENGTH IS ZERO");
    EXPECT_EQ(packet.AddData("X", 0), 0);
    EXPECT_EQ(packet.GetErrorText(),
              "UNABLE TO ADD DATA TO PACKET, DATA PTR IS NULL OR DATA LENGTH IS ZERO");
    // Too large wins over null.
    EXPECT_EQ(packet.AddData(nullptr, 2045), 0);
    // 4 bytes held plus 2045 make 2049, one over the capacity.
    EXPECT_EQ(packet.GetErrorText(), "UNABLE TO ADD DATA TO PACKET, PACKET IS TOO SMALL - 4");

    EXPECT_EQ(Bytes(packet), "KEEP");
    EXPECT_EQ(packet.GetErrorCode(), codeBefore);
}

TEST(PacketFormater, ShiftRightMovesTheContentAndZeroesTheFront) {
    CPacketFormater packet;
    EXPECT_EQ(packet.ShiftRight(2), 0);  // nothing to move
    ASSERT_EQ(packet.AddData("ABC", 3), 1);
    ASSERT_EQ(packet.ShiftRight(2), 1);
    // Five bytes are read explicitly because GetLength still says 3 after the shift.
    EXPECT_EQ(std::string(packet.GetData(), 5), std::string("\0\0ABC", 5));
    EXPECT_EQ(packet.GetLength(), 3);  // the length is the caller's to change
    // 3 bytes moved by 2046 would end at 2049, so the call is refused and nothing moves.
    EXPECT_EQ(packet.ShiftRight(2046), 0);
    EXPECT_EQ(std::string(packet.GetData(), 5), std::string("\0\0ABC", 5));
}

TEST(PacketFormater, ResetStartsAnEmptyFrame) {
    CPacketFormater packet;
    ASSERT_EQ(FrameOfPayload(packet, 100), "");
    packet.Reset();
    EXPECT_EQ(packet.GetLength(), 0);
    // Reads the full 2048 bytes although the length is 0: Reset must clear the content too, not
    // just the count.
    EXPECT_EQ(std::string(packet.GetData(), 2048), std::string(2048, '\0'));
}

}  // namespace
