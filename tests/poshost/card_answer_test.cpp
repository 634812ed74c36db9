// The host's answers to card and point requests: whole frames and the
// fields at the offsets where the terminal reads them.

#include "tools/poshost/messages/card_answer.h"

#include <gtest/gtest.h>

#include "support/golden_frame.h"

namespace {

using golden::Framed;

std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Numeric fields are deliberately shorter than their places in the frame, so the layout test shows
// the zero padding: instalmentAmount "500" comes out as "000000000500".
poshost::CardApproval Approval() {
    poshost::CardApproval a;
    a.leading = "12345678";
    a.reqno = "042";
    a.answerCode = "00";
    a.authcode = "A1B2C3";
    a.hostlogkey = "261222101000000001";
    a.instalments = "03";
    a.instalmentAmount = "500";
    a.pointBase = "15";
    a.extraPoints = "10";
    a.factor1 = "0100";
    a.factor2 = "0200";
    a.pointValue = "55";
    a.totalPoints = "50000";
    a.totalPointValue = "50000";
    return a;
}

TEST(PoshostCardAnswer, WritesTheApprovedCardLayout) {
    const std::string expected = Framed(
        "12345678"
        "042"
        "00"
        " "
        "A1B2C3"
        "261222101000000001"
        "03"
        "000000000500" +
        Spaces(31) +
        "00000015"
        "000010" +
        Spaces(4) +
        "0100"
        "0200"
        "000000000055"
        "00050000"
        "000000050000" +
        Spaces(2) + "NNNNNNNN");
    EXPECT_EQ(poshost::BuildCardApproval(Approval()), expected);
}

TEST(PoshostCardAnswer, PutsTheOptionalBlocksBehindTheirFlags) {
    poshost::CardApproval a = Approval();
    a.hasExtReply = true;
    a.extReply = "EXTRA";
    // The first flag belongs to extReply and the next four to the messages, which gives Y, then
    // NYNY, then three N.
    a.hasMessage = {false, true, false, true};
    a.messages[1] = "SECOND";
    a.messages[3] = "FOURTH";
    const std::string frame = poshost::BuildCardApproval(a);
    EXPECT_EQ(frame.substr(144, 8), "YNYNYNNN");
    EXPECT_EQ(frame.substr(152, 10), "EXTRA     ");
    // A message that is not flagged takes up no room, so the second follows the 10-byte extReply
    // directly at 162 and the fourth starts at 162 + 120 = 282.
    EXPECT_EQ(frame.substr(162, 120), "SECOND" + Spaces(114));
    EXPECT_EQ(frame.substr(282, 120), "FOURTH" + Spaces(114));
    EXPECT_EQ(frame.size(), 404u);  // 402 bytes of fields, ETX, LRC
}

TEST(PoshostCardAnswer, LaysAReferralTextOverTheFlags) {
    poshost::CardApproval a = Approval();
    a.answerCode = "01";
    a.text = "0001 CALL YOUR BANK";
    const std::string frame = poshost::BuildCardApproval(a);
    EXPECT_EQ(frame.substr(12, 2), "01");
    // The 50-byte text starts at 142, over the two spaces before the flags, and ends at 192; ETX
    // and LRC make 194.
    EXPECT_EQ(frame.substr(142, 50), "0001 CALL YOUR BANK" + Spaces(31));
    EXPECT_EQ(frame.size(), 194u);
}

TEST(PoshostCardAnswer, WritesTheTextAndPointLayouts) {
    struct Case {
        const char* name;
        std::string built;
        std::string expected;
    };
    poshost::PointApproval p{"12345678",          "042", "750", "750", "49250", "49250",
                             "2612221010P0000004"};
    const Case cases[] = {
        {"decline", poshost::BuildHostText({"DECLINED", "042", "51", "0051 INSUFFICIENT FUNDS"}),
         Framed("DECLINED"
                "042"
                "51"
                "  "
                "0051 INSUFFICIENT FUNDS" +
                Spaces(35))},
        {"reversal approved", poshost::BuildHostText({"12345678", "042", "00", "ONAYLANDI"}),
         Framed("12345678"
                "042"
                "00"
                "  "
                "ONAYLANDI" +
                Spaces(49))},
        {"point referral", poshost::BuildPointReferral({"12345678", "042", "01", "0001 CALL"}),
         Framed("12345678"
                "042"
                "01"
                "  "
                "0001 CALL" +
                Spaces(31) + "0001 CALL" + Spaces(9))},
        {"point approval", poshost::BuildPointApproval(p),
         Framed("12345678"
                "042"
                "00"
                "000000750"
                "000000000750"
                "000049250"
                "000000049250"
                "2612221010P0000004")},
        {"point reversal approval", poshost::BuildPointReversalApproval(p),
         Framed("12345678"
                "042"
                "00"
                "000000750"
                "000000000750")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

}  // namespace
