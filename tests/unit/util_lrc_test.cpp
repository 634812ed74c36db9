/*
 * Pins the check byte that closes a frame, the exclusive or of the bytes before it. The tests go
 * from computing it, to comparing it with the last byte of a counted run, to finding the ETX first
 * and comparing the byte after that. The last test covers the length of a framed text whose check
 * byte is zero and so looks like the string's end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "poscomm/util/util.h"
#include "support/golden_frame.h"

namespace {

TEST(ComputeLRC, IsTheExclusiveOrOfTheBytes) {
    // 0x41 ^ 0x03 = 0x42.
    EXPECT_EQ(poscomm::ComputeLRC("A\x03", 2), 0x42);
    EXPECT_EQ(poscomm::ComputeLRC("\xFF\x0F", 2), 0xF0);
    EXPECT_EQ(poscomm::ComputeLRC("AA", 2), 0x00);
    EXPECT_EQ(poscomm::ComputeLRC("A", 0), 0x00);
}

// For CheckLRC, count is the length of the run with its LRC; for CheckLRCToEnd it is the last
// index at which an ETX is looked for.
struct LrcCase {
    std::string bytes;
    int count;
    bool passes;
};

TEST(CheckLRC, ComparesTheLastByteWithTheOthers) {
    // The literals are split because "\x03B" would be read as one hex escape. "AA\0" becomes a
    // string of two characters, and the third byte read is its terminator, which equals 'A' ^ 'A'.
    // A single byte is refused even when it is zero.
    const LrcCase cases[] = {
        {"A\x03"
         "B",
         3, true},
        {"A\x03"
         "C",
         3, false},
        {"AA\0", 3, true},
        {"\0", 1, false},
        {"AB", 2, false},
        {"AA", 2, true},
        {"AA", -1, false},
        {"AA", 0, false},
    };
    for (const LrcCase& c : cases) {
        EXPECT_EQ(poscomm::CheckLRC(c.bytes.data(), c.count), c.passes) << c.count;
    }
    EXPECT_FALSE(poscomm::CheckLRC(nullptr, 3));
}

TEST(CheckLRCToEnd, StopsAtTheFirstEtxAfterTheFirstByte) {
    // In the row that passes without an ETX, indexes 0 to 3 are summed to 0x04 and compared with
    // index 4. A span of 0 is refused.
    const LrcCase cases[] = {
        // The run after STX of a frame: "SS", ETX, LRC, then noise.
        {std::string("SS\x03\x03zz"), 10, true},
        {std::string("SS\x03\x04zz"), 10, false},
        // The first byte is never taken for the ETX.
        {std::string("\x03"
                     "A\x03\x41"),
         10, true},
        // No ETX within the span: the byte at span closes the run.
        {std::string("ABCD") + char('A' ^ 'B' ^ 'C' ^ 'D'), 3, true},
        {std::string("ABCD") + char('A' ^ 'B' ^ 'C'), 3, false},
        {std::string("AB\x03"), 0, false},
    };
    for (const LrcCase& c : cases) {
        // The short rows end before their span of 10; the zeros keep the reads inside the string.
        std::string padded = c.bytes + std::string(16, '\0');
        EXPECT_EQ(poscomm::CheckLRCToEnd(padded.data(), c.count), c.passes) << c.count;
    }
    EXPECT_FALSE(poscomm::CheckLRCToEnd(nullptr, 1056));
}

// Runs of every length at every alignment, against the byte-by-byte sum:
// the check folds whole words and must count each byte once.
TEST(CheckLRCToEnd, AgreesWithTheByteByByteSumAtEveryLengthAndAlignment) {
    unsigned char bytes[96];
    for (int i = 0; i < int(sizeof bytes); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    // Eight successive starts meet every alignment of an 8-byte word. The furthest index within
    // the span is 7 + 50 = 57, well inside the 96 bytes.
    for (int start = 0; start < 8; ++start) {
        for (int etx = 1; etx < 40; ++etx) {
            unsigned char run[96];
            std::memcpy(run, bytes, sizeof run);
            for (unsigned char& b : run)
                if (b == 0x03) b = 0x04;  // no ETX but the one placed
            unsigned char* p = run + start;
            p[etx] = 0x03;
            unsigned char sum = 0;
            for (int i = 0; i <= etx; ++i) sum ^= p[i];
            EXPECT_EQ(poscomm::ComputeLRC(p, size_t(etx) + 1), sum) << start << " " << etx;
            p[etx + 1] = sum;
            EXPECT_TRUE(poscomm::CheckLRCToEnd(p, 50)) << start << " " << etx;
            // One flipped bit in the LRC must be enough to fail.
            p[etx + 1] = static_cast<unsigned char>(sum ^ 0x80);
            EXPECT_FALSE(poscomm::CheckLRCToEnd(p, 50)) << start << " " << etx;
        }
    }
}

TEST(CheckLRCToEnd, AcceptsAFramedAnswerInItsCipherFrame) {
    unsigned char frame[2048] = {};
    const std::string text = golden::Framed("SS0015PAYLOAD");
    std::memcpy(frame, text.data(), text.size());
    EXPECT_TRUE(poscomm::CheckLRCToEnd(frame + 1, 1056));
    // Changes one bit of the text without making a new ETX, so only the sum can give it away.
    frame[5] ^= 1;
    EXPECT_FALSE(poscomm::CheckLRCToEnd(frame + 1, 1056));
}

TEST(UnframedLength, CountsTheZeroLrcThatEndedTheText) {
    struct Case {
        const char* text;
        size_t length;
    };
    // A text ending in ETX counts one more: STX, A, ETX are three characters and give 4. With B as
    // its LRC the same text is four characters and stays 4. In "\x03\x03" the second byte is the
    // LRC, so nothing is added, and a lone ETX stays 1.
    const Case cases[] = {
        {"\x02"
         "A\x03",
         4},
        {"\x02"
         "A\x03"
         "B",
         4},
        {"\x03\x03", 2},
        {"\x03", 1},
        {"", 0},
        {"ABC", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(poscomm::UnframedLength(c.text), c.length);
    EXPECT_EQ(poscomm::UnframedLength(nullptr), 0u);
}

}  // namespace
