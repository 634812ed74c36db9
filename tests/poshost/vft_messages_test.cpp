// The host's reader of the VFT requests against the frames that the
// library's own request classes build, and the host's answers against frames
// written by hand and the library's readers.

#include "tools/poshost/messages/vft_messages.h"

#include <gtest/gtest.h>

#include "poscomm/inquiry/vft_inquiry_request.h"
#include "poscomm/inquiry/vft_inquiry_response.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "poscomm/inquiry/vft_sale_response.h"
#include "support/golden_frame.h"
#include "support/request_frame.h"

namespace {

using golden::Framed;

// One row is one request: the fields from code to authcode go to the library's constructor as they
// stand, and those from flags on are what the host's reader must make of the frame. The first four
// flags stand, in order, for the CVC, the extension field, the order id and the KOI code.
struct SaleCase {
    const char* name;
    const char* code;
    const char* cvc;
    const char* extField;
    const char* amount;
    const char* orderid;
    const char* koicode;
    // Carries either key that names an earlier transaction. In the fourth row it holds a
    // 24-character order id, which the host must report as the order id, with the third flag Y and
    // its own host log key empty.
    const char* hostlogkey;
    const char* authcode;
    // what the host reads
    const char* flags;
    // Twelve digits, filled with zeros on the left: "1500" reads as "000000001500", and an empty
    // amount reads as twelve zeros, not as an empty text.
    const char* readAmount;
    const char* readOrder;
    const char* readKey;
};

TEST(PoshostVftMessages, ReadsTheSaleFamilyAsTheLibraryWritesIt) {
    const SaleCase cases[] = {
        {"sale with CVV2, extension, order id and KOI code", "54", "123", "EXTRA REFERENCE", "1500",
         "ORDER0000000000000000V01", "7", "", "", "YYYYNNNN", "000000001500",
         "ORDER0000000000000000V01", ""},
        {"sale without the optional fields", "54", "XXX", "", "99", "ORDER0000000000000000V02", "",
         "", "", "NNYNNNNN", "000000000099", "ORDER0000000000000000V02", ""},
        {"reversal by host log key", "75", "", "", "", "", "", "261222101000000009", "A1B2C3",
         "NNNNNNNN", "000000000000", "", "261222101000000009"},
        {"reversal by order id", "75", "", "", "", "", "", "ORDER0000000000000000V01", "",
         "NNYNNNNN", "000000000000", "ORDER0000000000000000V01", ""},
        {"66 with an amount", "66", "", "", "250", "", "", "261222101000000009", "A1B2C3",
         "NNNNNNNN", "000000000250", "", "261222101000000009"},
    };
    for (const SaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        poscomm::CVFTSaleRequest request(
            "0123456789", "12345678", "0042", c.code, "4938410000000018", "1226", c.cvc, c.extField,
            "6", "VF06", c.amount, "TL", c.orderid, c.koicode, c.hostlogkey, c.authcode);
        poshost::VftSaleRequest r;
        std::string error;
        // An ASSERT, since the checks below would otherwise compare an r that was not filled. It
        // leaves the whole test, so the rows after a failing one do not run.
        ASSERT_TRUE(poshost::ParseVftSaleRequest(test::RequestFrame(request), r, error)) << error;
        EXPECT_EQ(r.mid, "0123456789");
        EXPECT_EQ(r.tid, "12345678");
        EXPECT_EQ(r.transSeqNo, "0042");
        EXPECT_EQ(r.transactionCode, c.code);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.amount, c.readAmount);
        EXPECT_EQ(r.orderid, c.readOrder);
        EXPECT_EQ(r.hostlogkey, c.readKey);
        // The constructor gets the same card, instalment count and plan code in each row, but they
        // are compared for code 54 alone. Codes 75 and 66 are held to the authorisation code,
        // which the sale rows leave empty.
        if (std::string(c.code) == "54") {
            EXPECT_EQ(r.ccno, "4938410000000018");
            // The text "XXX" counts as no CVC: the host must report an empty one, and the row
            // expects N as the first flag.
            EXPECT_EQ(r.cvc, std::string(c.cvc) == "XXX" ? "" : c.cvc);
            EXPECT_EQ(r.instnumber, "06");
            EXPECT_EQ(r.vftcode, "VF06");
            EXPECT_EQ(r.koicode, c.koicode);
        } else {
            EXPECT_EQ(r.authcode, c.authcode);
        }
    }
}

// Checks both directions: the library's writer against the host's reader, then the host's builder
// against the library's reader. Short figures are padded with zeros on the way, "42" to "0042" and
// "6" to "06".
TEST(PoshostVftMessages, AnswersThePlanInquiryInTheLibrarysLayout) {
    char seq[8] = "42", count[4] = "6";
    poscomm::CVFTInquiryRequest request("0123456789", "12345678", seq, "4938410000000018", count,
                                        "VF06", "120000");
    poshost::VftInquiryRequest r;
    std::string error;
    ASSERT_TRUE(poshost::ParseVftInquiryRequest(test::RequestFrame(request), r, error)) << error;
    EXPECT_EQ(r.transSeqNo, "0042");
    EXPECT_EQ(r.instnumber, "06");
    EXPECT_EQ(r.amount, "000000120000");

    // Filled by position, so the order of the members matters. The figures belong together: 1.50 %
    // of 120000 is 1800, the total is 121800 and a sixth of it 20300. The text at the end is
    // empty.
    poshost::VftInquiryAnswer a{"12345678", "0042", "00", "06", "20300", "121800", "150", "45", ""};
    const std::string frame = poshost::BuildVftInquiryAnswer(a);
    // STX 1, "SS" 2, length 4, echo 8, sequence 4, code 2, count 2, two amounts of 12, rate 6,
    // days 4, ETX and LRC 2: 59. The empty text adds nothing, not even spaces.
    ASSERT_EQ(frame.size(), 59u);
    // Each buffer is its field's width and a terminator, so the text's is 120 + 1. The response
    // writes through the pointers in the order of the braces below.
    char inst[3], instAmount[13], vftAmount[13], rate[7], days[5], text[121];
    const poscomm::CVFTInquiryResponse response(static_cast<int>(frame.size()), frame.data(),
                                                {inst, instAmount, vftAmount, rate, days, text});
    EXPECT_TRUE(response.IsApproved());
    EXPECT_STREQ(inst, "06");
    EXPECT_STREQ(instAmount, "000000020300");
    // The inquiry's reader keeps the leading zeros; the sale's reader, tested below, drops them.
    EXPECT_STREQ(vftAmount, "000000121800");
    EXPECT_STREQ(rate, "000150");
    EXPECT_STREQ(days, "0045");
}

const std::string kText = "ISLEM ONAYLANDI";
// The field is 120 wide: the 15 characters of kText and 105 spaces. It is computed from kText, so
// it must stay defined after it.
const std::string kTextField = kText + std::string(120 - kText.size(), ' ');

// The smallest answer the tests start from, with no plan, instalment, point or text values, so
// each test sets just the groups it is about. The authorisation code has 6 characters and the host
// log key 18, the full width of their fields.
poshost::VftSaleAnswer Approval(const char* code) {
    poshost::VftSaleAnswer a;
    a.hostEcho = "12345678";
    a.transSeqNo = "42";
    a.responseCode = code;
    a.authcode = "AB12CD";
    a.hostlogkey = "000001P00000123456";
    return a;
}

TEST(PoshostVftMessages, WritesTheSaleAnswerGroupsItHoldsWithTheirFlags) {
    poshost::VftSaleAnswer all = Approval("00");
    all.vftAmount = "150000";
    all.vftRate = "150";
    all.vftDayCount = "180";
    all.instnumber = "6";
    all.instAmount = "12500";
    all.point = "120";
    all.pointTL = "120";
    all.tpPoint = "0";
    all.tpPointTL = "0";
    all.text = kText;
    const std::string frame = poshost::BuildVftSaleAnswer(all);
    // The length 0251 counts the whole frame, with STX, ETX and LRC around the 248 characters
    // written here. A new group changes both this length and the flags.
    EXPECT_EQ(frame, Framed("SS0251"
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
                            kTextField));
    // Reads the same frame back with the library, which strips the padding: "000000150000" becomes
    // "150000", and twelve zeros become "0", not an empty text.
    const poscomm::CVFTSaleResponse read(frame.data(), static_cast<int>(frame.size()));
    EXPECT_TRUE(read.IsApproved());
    EXPECT_STREQ(read.GetFields().flags, "YYYYNNNN");
    EXPECT_STREQ(read.GetFields().VFTAmount, "150000");
    EXPECT_STREQ(read.GetFields().TPPointTL, "0");

    poshost::VftSaleAnswer tagged = Approval("SA");
    tagged.tagged = true;
    tagged.point = "7";  // the group's other figures go out as zeros
    // With tagged set, "VFTONL" goes in front of the echo and counts towards the 101. Code "SA"
    // still sends the authorisation code and the key, as "00" does.
    EXPECT_EQ(poshost::BuildVftSaleAnswer(tagged), Framed("SS0101"
                                                          "VFTONL"
                                                          "12345678"
                                                          "0042"
                                                          "SA"
                                                          "NYNNNNNN"
                                                          "AB12CD"
                                                          "000001P00000123456"
                                                          "00000007"
                                                          "000000000000"
                                                          "00000000"
                                                          "000000000000"));

    // A refusal carries no approval group, whatever codes it holds.
    poshost::VftSaleAnswer refusal = Approval("05");
    refusal.authcode = "";
    refusal.text = kText;
    // The host log key from Approval is still set and must stay out: 7 up to the length, echo 8,
    // sequence 4, code 2, flags 8, text 120 and 2 at the end make 151, with no room for it.
    EXPECT_EQ(poshost::BuildVftSaleAnswer(refusal), Framed("SS0151"
                                                           "12345678"
                                                           "0042"
                                                           "05"
                                                           "NNYNNNNN" +
                                                           kTextField));
}

TEST(PoshostVftMessages, WritesNoSaleAnswerForValuesThatDoNotFitTheLayout) {
    struct Case {
        const char* what;
        // A plain function pointer, which a lambda converts to only while it captures nothing.
        void (*change)(poshost::VftSaleAnswer&);
    };
    const Case cases[] = {
        {"short authorisation code", [](poshost::VftSaleAnswer& a) { a.authcode = "AB12C"; }},
        {"host log key with a hyphen",
         [](poshost::VftSaleAnswer& a) { a.hostlogkey = "000001-00000123456"; }},
        {"instalment amount with a point",
         [](poshost::VftSaleAnswer& a) { a.instAmount = "125.00"; }},
        {"plan rate with a point", [](poshost::VftSaleAnswer& a) { a.vftRate = "1.5"; }},
    };
    for (const Case& c : cases) {
        // A fresh approval for each case, so that the one changed value is what makes the builder
        // refuse. It refuses with an empty string, not with a cut or padded frame.
        poshost::VftSaleAnswer a = Approval("00");
        c.change(a);
        EXPECT_EQ(poshost::BuildVftSaleAnswer(a), "") << c.what;
    }
}

}  // namespace
