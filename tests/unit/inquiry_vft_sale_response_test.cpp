// The VFT sale answer against frames written by hand, read by the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inquiry_frames.h"
#include "poscomm/inquiry/vft_sale_response.h"

namespace {

using inquiry_test::Bytes;
using inquiry_test::Framed;
using inquiry_test::Spaces;
using poscomm::CVFTSaleResponse;

const std::string kText = "ISLEM ONAYLANDI";
// The text group is 120 columns wide: 15 characters and 105 blanks. The reader is expected to
// return it with the blanks still there.
const std::string kTextField = kText + Spaces(120 - kText.size());

// The expected fields after reading; empty where the group is absent.
struct Expected {
    const char* ResponseCode;
    const char* flags;
    const char* authcode;
    const char* hostlogkey;
    const char* VFTAmount;
    const char* VFTRate;
    const char* VFTDayCount;
    const char* InstNumber;
    const char* InstAmount;
    const char* Point;
    const char* PointTL;
    const char* TPPoint;
    const char* TPPointTL;
    std::string ResponseText;
    bool approved;
};

// The frame is a std::string because its size goes to the reader along with the bytes, and because
// one row carries more bytes than its frame declares.
struct ReadCase {
    const char* what;
    std::string frame;
    Expected expected;
};

// Terminal number and sequence number are fixed here and not part of Expected, so each frame in
// the table has to carry "12345678" and "0042". The char fields are compared by content, and the
// row's name is added to each failure.
void ExpectFields(const CVFTSaleResponse& answer, const Expected& e, const char* what) {
    const CVFTSaleResponse::Fields& f = answer.GetFields();
    EXPECT_STREQ(f.hostEcho, "12345678") << what;
    EXPECT_STREQ(f.transSeqNo, "0042") << what;
    EXPECT_STREQ(f.ResponseCode, e.ResponseCode) << what;
    EXPECT_STREQ(f.flags, e.flags) << what;
    EXPECT_STREQ(f.authcode, e.authcode) << what;
    EXPECT_STREQ(f.hostlogkey, e.hostlogkey) << what;
    EXPECT_STREQ(f.VFTAmount, e.VFTAmount) << what;
    EXPECT_STREQ(f.VFTRate, e.VFTRate) << what;
    EXPECT_STREQ(f.VFTDayCount, e.VFTDayCount) << what;
    EXPECT_STREQ(f.InstNumber, e.InstNumber) << what;
    EXPECT_STREQ(f.InstAmount, e.InstAmount) << what;
    EXPECT_STREQ(f.Point, e.Point) << what;
    EXPECT_STREQ(f.PointTL, e.PointTL) << what;
    EXPECT_STREQ(f.TPPoint, e.TPPoint) << what;
    EXPECT_STREQ(f.TPPointTL, e.TPPointTL) << what;
    EXPECT_EQ(std::string(f.ResponseText), e.ResponseText) << what;
    EXPECT_EQ(answer.IsApproved(), e.approved) << what;
}

const Expected kBareApproval = {
    "00", "NNNNNNNN", "AB12CD", "000001P00000123456", "", "", "", "", "", "", "", "", "", "", true};
const Expected kAllGroups = {
    "00",  "YYYYNNNN", "AB12CD", "000001P00000123456", "150000", "150", "180", "6", "12500", "120",
    "120", "0",        "0",      kTextField,           true};

class VFTSaleResponseReads : public testing::TestWithParam<ReadCase> {};

TEST_P(VFTSaleResponseReads, ReadsTheGroupsTheFlagsName) {
    const ReadCase& c = GetParam();
    const CVFTSaleResponse answer(c.frame.data(), static_cast<int>(c.frame.size()));
    ExpectFields(answer, c.expected, c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VFTSaleResponseReads,
    testing::Values(ReadCase{"approval without groups",
                             Framed("SS0055"
                                    "12345678"
                                    "0042"
                                    "00"
                                    "NNNNNNNN"
                                    "AB12CD"
                                    "000001P00000123456"),
                             kBareApproval},
                    ReadCase{"the same behind the VFTONL tag",
                             Framed("SS0061"
                                    "VFTONL"
                                    "12345678"
                                    "0042"
                                    "00"
                                    "NNNNNNNN"
                                    "AB12CD"
                                    "000001P00000123456"),
                             kBareApproval},
                    ReadCase{"SA approves too",
                             Framed("SS0055"
                                    "12345678"
                                    "0042"
                                    "SA"
                                    "NNNNNNNN"
                                    "AB12CD"
                                    "000001P00000123456"),
                             {"SA", "NNNNNNNN", "AB12CD", "000001P00000123456", "", "", "", "", "",
                              "", "", "", "", "", true}},
                    ReadCase{"refusal with its text",
                             Framed("SS0151"
                                    "12345678"
                                    "0042"
                                    "05"
                                    "NNYNNNNN" +
                                    kTextField),
                             {"05", "NNYNNNNN", "", "", "", "", "", "", "", "", "", "", "",
                              kTextField, false}},
                    // Plan (flag 4), instalments (1), points (2), text (3): not flag order.
                    ReadCase{"every group, zeros stripped from the figures",
                             Framed("SS0251"
                                    "12345678"
                                    "0042"
                                    "00"
                                    "YYYYNNNN"
                                    "AB12CD"
                                    "000001P00000123456"
                                    "000000150000"
                                    "000150"
                                    "0180"
                                    "06"
                                    "000000012500"
                                    "00000120"
                                    "000000000120"
                                    "00000000"
                                    "000000000000" +
                                    kTextField),
                             kAllGroups},
                    ReadCase{"a frame that ends before its groups leaves them empty",
                             Framed("SS0055"
                                    "12345678"
                                    "0042"
                                    "00"
                                    "YYNYNNNN"
                                    "AB12CD"
                                    "000001P00000123456") +
                                 "000000150000"
                                 "000150"
                                 "0180"
                                 "06"
                                 "000000012500",
                             {"00", "YYNYNNNN", "AB12CD", "000001P00000123456", "", "", "", "", "",
                              "", "", "", "", "", true}}));

TEST(VFTSaleResponse, LengthFieldThatIsNotDigitsFailsWith301AndAnEmptyText) {
    std::string frame = Framed(
        "SS0055"
        "12345678"
        "0042"
        "00"
        "NNNNNNNN"
        "AB12CD"
        "000001P00000123456");
    frame.replace(3, 4, "0O55");
    const CVFTSaleResponse answer(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(answer.GetFailure().code, 301);
    EXPECT_EQ(answer.GetFailure().text, "");
    EXPECT_STREQ(answer.GetFields().ResponseCode, "") << "nothing is read";
}

}  // namespace
