// The VFT inquiry request and answer against frames written by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inquiry_frames.h"
#include "poscomm/inquiry/vft_inquiry_request.h"
#include "poscomm/inquiry/vft_inquiry_response.h"
#include "support/request_frame.h"

namespace {

using inquiry_test::Bytes;
using inquiry_test::Framed;
using inquiry_test::Spaces;
using poscomm::CVFTInquiryRequest;
using poscomm::CVFTInquiryResponse;

using inquiry_test::kCard;
using inquiry_test::kMid;
using inquiry_test::kTid;

// The sequence number and the instalment count are the caller's buffers.
struct Buffers {
    // Four digits and the terminator. The request pads the number in place, so the array needs
    // this room even when the text is shorter.
    char seq[5];
    char inst[3];
    // Both arrays start zeroed and strncpy leaves the last byte alone, so they stay terminated.
    // Longer input is cut silently: "100" would arrive as the instalment count "10".
    Buffers(const char* s, const char* i) : seq(), inst() {
        std::strncpy(seq, s, sizeof seq - 1);
        std::strncpy(inst, i, sizeof inst - 1);
    }
};

TEST(VFTInquiryRequest, LaysOutTheSixtyNineByteFrameAndPadsTheCallersBuffers) {
    Buffers in("12", "3");
    CVFTInquiryRequest request(kMid, kTid, in.seq, kCard, in.inst, "VF01", "1500");
    // The flow sends from a 1056-byte area: zeros behind the frame.
    char area[1056];
    std::memset(area, 0xAA, sizeof area);
    const int length = request.WriteFrame(reinterpret_cast<unsigned char*>(area), 1056);
    EXPECT_EQ(Bytes(area, length), Framed("SS0069VFTS"
                                          "0123456789"
                                          "12345678"
                                          "0012"
                                          "4543210000000011"
                                          "03"
                                          "VF01"
                                          "000000001500"));
    EXPECT_STREQ(in.seq, "0012");
    EXPECT_STREQ(in.inst, "03");
    EXPECT_EQ(std::string(area + 69, 1056 - 69), std::string(1056 - 69, '\0'));
}

// The caller's sequence number and count go back padded once their own
// checks have held, whatever a later check says, and stay as given when an
// earlier check fails: the flow passes the count on to InstNumber.
TEST(VFTInquiryRequest, PadsTheCallersBuffersOnceTheirChecksHaveHeld) {
    struct Case {
        const char* what;
        const char* tid;
        const char* inst;
        const char* vftcode;
        int code;
        const char* seqAfter;
        const char* instAfter;
    };
    const Case cases[] = {
        {"a later check fails", kTid, "3", "VF0", 156, "0012", "03"},
        {"the count's value fails", kTid, "1", "VF01", 140, "0012", "01"},
        {"an earlier check fails", "1234567", "3", "VF01", 143, "12", "3"},
    };
    for (const Case& c : cases) {
        Buffers in("12", c.inst);
        const CVFTInquiryRequest request(kMid, c.tid, in.seq, kCard, in.inst, c.vftcode, "1500");
        EXPECT_EQ(request.GetFailure().code, c.code) << c.what;
        EXPECT_STREQ(in.seq, c.seqAfter) << c.what;
        EXPECT_STREQ(in.inst, c.instAfter) << c.what;
    }
}

// Unlike the KOI table, this one also holds accepted inputs, because this request reports a
// refusal through an error code and does not throw.
struct RequestCase {
    const char* what;
    const char* mid;
    const char* tid;
    const char* seq;
    const char* ccno;
    const char* inst;
    const char* vftcode;
    const char* amount;
    int code;  // 0: accepted
};

class VFTInquiryRequestChecks : public testing::TestWithParam<RequestCase> {};

TEST_P(VFTInquiryRequestChecks, FirstFailingCheckGivesItsCodeAndNoFrame) {
    const RequestCase& c = GetParam();
    Buffers in(c.seq, c.inst);
    CVFTInquiryRequest request(c.mid, c.tid, in.seq, c.ccno, in.inst, c.vftcode, c.amount);
    EXPECT_EQ(request.GetFailure().code, c.code) << c.what;
    EXPECT_EQ(test::RequestFrame(request).size(), c.code == 0 ? 69u : 0u) << c.what;
}

// The table keeps only the pointer from c_str(), so the string has to live at namespace scope, as
// long as the cases that use it.
const std::string kSixteenChars(16, '1');

INSTANTIATE_TEST_SUITE_P(
    Table, VFTInquiryRequestChecks,
    testing::Values(
        RequestCase{"valid", kMid, kTid, "12", kCard, "3", "VF01", "1500", 0},
        RequestCase{"bad mid first though all is bad", "1", "x", "x", "x", "x", "x", "x", 142},
        RequestCase{"tid of seven", kMid, "1234567", "12", kCard, "3", "VF01", "1500", 143},
        RequestCase{"empty sequence number", kMid, kTid, "", kCard, "3", "VF01", "1500", 181},
        RequestCase{"sequence number with a letter", kMid, kTid, "1A", kCard, "3", "VF01", "1500",
                    181},
        RequestCase{"fifteen-digit card", kMid, kTid, "12", "454321000000001", "3", "VF01", "1500",
                    131},
        RequestCase{"one instalment", kMid, kTid, "12", kCard, "1", "VF01", "1500", 140},
        RequestCase{"ten instalments", kMid, kTid, "12", kCard, "10", "VF01", "1500", 0},
        RequestCase{"no instalment count", kMid, kTid, "12", kCard, "", "VF01", "1500", 140},
        RequestCase{"instalment count with a letter", kMid, kTid, "12", kCard, "3A", "VF01", "1500",
                    140},
        RequestCase{"three-character VFT code", kMid, kTid, "12", kCard, "3", "VF0", "1500", 156},
        RequestCase{"five-character VFT code", kMid, kTid, "12", kCard, "3", "VF012", "1500", 156},
        RequestCase{"four-letter VFT code", kMid, kTid, "12", kCard, "3", "ABCD", "1500", 0},
        RequestCase{"twelve-digit amount", kMid, kTid, "12", kCard, "3", "VF01", "999999999999", 0},
        RequestCase{"thirteen-digit amount", kMid, kTid, "12", kCard, "3", "VF01", "1000000000000",
                    137},
        RequestCase{"amount with a point", kMid, kTid, "12", kCard, "3", "VF01", "15.00", 137},
        RequestCase{"amount longer than its field", kMid, kTid, "12", kCard, "3", "VF01",
                    kSixteenChars.c_str(), 137},
        RequestCase{"empty amount", kMid, kTid, "12", kCard, "3", "VF01", "", 137},
        RequestCase{"null amount", kMid, kTid, "12", kCard, "3", "VF01", nullptr, 137}));

TEST(VFTInquiryRequest, RefusesAnInstalmentCountOfThreeDigits) {
    char seq[5] = "12";
    char inst[4] = "100";  // a caller's buffer may be larger than the field
    CVFTInquiryRequest request(kMid, kTid, seq, kCard, inst, "VF01", "1500");
    EXPECT_EQ(request.GetFailure().code, 140);
}

// Where the answer's fields go, as the flow names the caller's buffers.
struct AnswerOutputs {
    char InstNumber[3] = {}, InstAmount[13] = {}, VFTAmount[13] = {}, VFTRate[7] = {},
         VFTDayCount[5] = {}, ResponseText[121] = {};
    CVFTInquiryResponse::Outputs Get() {
        return {InstNumber, InstAmount, VFTAmount, VFTRate, VFTDayCount, ResponseText};
    }
};

// "SS", the length, 12 characters not read, then the fields.
const std::string kApproved = Framed(
    "SS0059"
    "HOSTECHO0007"
    "00"
    "06"
    "000000025000"
    "000000150000"
    "000150"
    "0180");

TEST(VFTInquiryResponse, ReadsAnApprovedAnswerByPositionWithoutTrimming) {
    AnswerOutputs out;
    const CVFTInquiryResponse answer(static_cast<int>(kApproved.size()), kApproved.data(),
                                     out.Get());
    EXPECT_TRUE(answer.IsApproved());
    EXPECT_STREQ(answer.GetResponseCode(), "00");
    EXPECT_STREQ(out.InstNumber, "06");
    EXPECT_STREQ(out.InstAmount, "000000025000");
    EXPECT_STREQ(out.VFTAmount, "000000150000");
    EXPECT_STREQ(out.VFTRate, "000150");
    EXPECT_STREQ(out.VFTDayCount, "0180");
    EXPECT_STREQ(out.ResponseText, "") << "an approval has no refusal text";
}

TEST(VFTInquiryResponse, RefusalTextKeepsItsSpaces) {
    const std::string text = "  57 PLAN BULUNAMADI";
    const std::string frame = Framed(
        "SS0143"
        "HOSTECHO0007"
        "57" +
        text + Spaces(120 - text.size()));
    AnswerOutputs out;
    std::memset(out.InstNumber, 'Z', 2);  // the caller's count stays when refused
    const CVFTInquiryResponse answer(static_cast<int>(frame.size()), frame.data(), out.Get());
    EXPECT_FALSE(answer.IsApproved());
    EXPECT_EQ(std::string(out.ResponseText), text + Spaces(120 - text.size()));
    EXPECT_STREQ(out.InstNumber, "ZZ");
    EXPECT_STREQ(out.InstAmount, "");
}

TEST(VFTInquiryResponse, CountZeroTakesTheLengthFromTheHeader) {
    std::string buffer = kApproved.substr(0, 3) + "0057" + kApproved.substr(7);
    AnswerOutputs out;
    const CVFTInquiryResponse answer(0, buffer.data(), out.Get());
    EXPECT_EQ(answer.GetLength(), 57);
    EXPECT_EQ(answer.GetFailure().code, 0);

    buffer[1] = 'X';
    const CVFTInquiryResponse refused(0, buffer.data(), out.Get());
    EXPECT_EQ(refused.GetFailure().code, 301);
    EXPECT_EQ(refused.GetLength(), 0);
}

TEST(VFTInquiryResponse, ReadsNothingFromBehindTheFrame) {
    // A short refusal: the text ends with the frame, ETX and LRC excluded.
    const std::string shortRefusal = Framed(
        "SS0026"
        "HOSTECHO0007"
        "57"
        "ABC");
    const std::string buffer = shortRefusal + std::string(1056 - shortRefusal.size(), 'Z');
    AnswerOutputs out;
    const CVFTInquiryResponse refused(static_cast<int>(buffer.size()), buffer.data(), out.Get());
    EXPECT_STREQ(out.ResponseText, "ABC");

    // An approval whose frame stops after the response code.
    const std::string onlyCode = Framed(
        "SS0023"
        "HOSTECHO0007"
        "00");
    const std::string approved = onlyCode + "06000000025000";
    std::memset(out.InstNumber, 'Z', 2);
    const CVFTInquiryResponse cut(static_cast<int>(approved.size()), approved.data(), out.Get());
    EXPECT_TRUE(cut.IsApproved());
    EXPECT_STREQ(out.InstNumber, "");
    EXPECT_STREQ(out.VFTDayCount, "");
}

}  // namespace
