/*
 * Checks how a host error answer is split into up to four pairs of code and text, and how such an
 * answer is told from others. HostErrorAnswer builds the frames from length digits, eight flags
 * and entries, where a full entry is a 4-byte code and a 120-byte text. Each "Y" among the first
 * four flags takes the next entry in the frame, so the position of an entry depends on the flags
 * before it. The getters are asked after Read has run on a fresh object.
 */
#include <gtest/gtest.h>

#include <string>

#include "poscomm/framing/host_error_message.h"
#include "support/golden_frame.h"

namespace {

using poscomm::CHostErrorMessage;

// The text must not be longer than width, because the unsigned subtraction would wrap to a huge
// count.
std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

using golden::HostErrorAnswer;

const std::string kEntry1 = "0012" + Padded("CARD NOT ALLOWED", 120);
// Blanks stand behind the code and on both sides of the text, so trimming is checked at both ends.
const std::string kEntry2 = "12  " + Padded("  SYSTEM BUSY", 120);
const std::string kEntry3 = "0099" + Padded("TRY AGAIN LATER", 120);
// The text fills all 120 bytes, so no blank marks its end and only the field width can.
const std::string kEntry4 = "ABCD" + std::string(120, 'x');
// Only spaces are taken off; a tab is part of the text.
const std::string kEntry5 = " 7\t " + Padded("\tLINE DOWN\t", 120);

struct ParseCase {
    std::string frame;
    const char* codes[4];
    const char* texts[4];
};

// This must stay above kParseCases, which stores its c_str() pointer while the table is being
// initialised.
const std::string kLong(120, 'x');

// The length digits add up: 23 bytes without entries plus 124 for each, so one entry gives 147,
// two give 271 and four give 519.
const ParseCase kParseCases[] = {
    {HostErrorAnswer("0147", "YNNNNNNN", kEntry1),
     {"0012", "", "", ""},
     {"CARD NOT ALLOWED", "", "", ""}},
    // The first entry after the flags belongs to the first "Y" flag.
    {HostErrorAnswer("0147", "NYNNNNNN", kEntry2), {"", "12", "", ""}, {"", "SYSTEM BUSY", "", ""}},
    {HostErrorAnswer("0519", "YYYYNNNN", kEntry1 + kEntry2 + kEntry3 + kEntry4),
     {"0012", "12", "0099", "ABCD"},
     {"CARD NOT ALLOWED", "SYSTEM BUSY", "TRY AGAIN LATER", kLong.c_str()}},
    {HostErrorAnswer("0271", "NNYNYYYY", kEntry3 + kEntry4),  // flags 5 to 8 select nothing
     {"", "", "0099", ""},
     {"", "", "TRY AGAIN LATER", ""}},
    {HostErrorAnswer("0023", "NNNNNNNN", ""), {"", "", "", ""}, {"", "", "", ""}},
    {HostErrorAnswer("0147", "YNNNNNNN", kEntry5),
     {"7\t", "", "", ""},
     {"\tLINE DOWN\t", "", "", ""}},
    // A host that sends a text shorter than its field: the text ends at the
    // frame's ETX, without the ETX and the LRC.
    {HostErrorAnswer("0043", "YNNNNNNN", "0012CARD NOT ALLOWED"),
     {"0012", "", "", ""},
     {"CARD NOT ALLOWED", "", "", ""}},
};

TEST(HostErrorMessage, ReadsTheEntriesThatTheFlagsSelect) {
    for (const ParseCase& c : kParseCases) {
        // The flags start at byte 13, behind STX, "SS", four digits and the six-letter tag. They
        // name the case in a failure message.
        SCOPED_TRACE(c.frame.substr(13, 8));
        CHostErrorMessage answer;
        EXPECT_FALSE(answer.Read(c.frame.data(), static_cast<int>(c.frame.size())).Failed());
        for (int i = 0; i < 4; ++i) {
            EXPECT_STREQ(answer.GetEntryCode(i), c.codes[i]) << "entry " << i + 1;
            EXPECT_STREQ(answer.GetEntryText(i), c.texts[i]) << "entry " << i + 1;
            EXPECT_EQ(answer.IsEntryPresent(i), c.frame[13 + i] == 'Y');
        }
    }
}

TEST(HostErrorMessage, ALengthFieldThatIsNotFourDigitsFails301WithoutText) {
    // A zero byte ends no length field: "01" and two zero bytes are not 1.
    for (const std::string& digits : {std::string("01A7"), std::string("01\0\0", 4)}) {
        const std::string frame = HostErrorAnswer(digits, "YNNNNNNN", kEntry1);
        CHostErrorMessage answer;
        const poscomm::Failure failure = answer.Read(frame.data(), static_cast<int>(frame.size()));
        EXPECT_EQ(failure.code, 301);
        EXPECT_EQ(failure.text, "");
        // The first flag is "Y" and a whole entry follows, yet a bad length field keeps both from
        // being taken over.
        EXPECT_FALSE(answer.IsEntryPresent(0));
        EXPECT_STREQ(answer.GetEntryCode(0), "");
    }
}

TEST(HostErrorMessage, ACutAnswerReadsZerosNotStaleBytes) {
    // The flags promise an entry that never arrived.
    const std::string frame = "\x02SS0147TVXERRYNNNNNNN0012";
    CHostErrorMessage answer;
    answer.Read(frame.data(), static_cast<int>(frame.size()));
    // The code ends with the last byte received, so it is complete, while its text would start
    // just behind the end.
    EXPECT_STREQ(answer.GetEntryCode(0), "0012");
    EXPECT_STREQ(answer.GetEntryText(0), "");
}

TEST(HostErrorMessage, IsRecognisedByItsTag) {
    const std::string frame = HostErrorAnswer("0147", "YNNNNNNN", kEntry1);
    struct Case {
        std::string bytes;
        bool isError;
    };
    // Recognition needs just the 13 bytes up to the end of "TVXERR"; with 12 the tag is cut. Both
    // "SS" and the message tag must match.
    const Case cases[] = {
        {frame, true},
        {frame.substr(0, 13), true},
        {frame.substr(0, 12), false},
        {"\x02SS0051KOIRSP" + std::string(40, ' '), false},
        {"\x02XX0147TVXERR", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(poscomm::IsHostErrorAnswer(c.bytes.data(), static_cast<int>(c.bytes.size())),
                  c.isError)
            << c.bytes.size();
    }
    EXPECT_FALSE(poscomm::IsHostErrorAnswer(nullptr, 147));
}

}  // namespace
