// The VFT sale, reversal and "66" request against frames written by hand.
#include <gtest/gtest.h>

#include <string>

#include "inquiry_frames.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "support/request_frame.h"

namespace {

using inquiry_test::Bytes;
using inquiry_test::Framed;
using inquiry_test::Spaces;
using poscomm::CVFTSaleRequest;

const std::string kOrderId = "ORD-2026/12.22_000000001";  // 24 order-id characters
const std::string kHostLogKey = "000001P00000123456";     // 18
// A 16-digit number is filled up with 11 blanks, so the card takes 27 columns of the frame.
const std::string kCardField = "4543210000000011" + Spaces(11);
// Expected in the "75" and "66" frames, although those inputs still hold the real card number: 16
// zeros, then the same 11 blanks.
const std::string kZeroCardField = "0000000000000000" + Spaces(11);

// The sixteen texts in the constructor's order; starts as a valid sale.
struct SaleInputs {
    std::string mid = "0123456789", tid = "12345678", seq = "7", code = "54",
                ccno = "4543210000000011", expdate = "2612", cvc = "123", extField = "", inst = "5",
                vftcode = "VF01", amount = "1500", currency = "TL", orderid = kOrderId,
                koicode = "7", hostlogkey = "", authcode = "";

    CVFTSaleRequest Make() const {
        // Sixteen arguments of one pointer type: two swapped names would still compile, so the
        // order has to be kept by hand. The pointers belong to this object's strings. In the tests
        // the temporary SaleInputs lives to the end of the full expression, so they stay valid
        // while the request is built and framed.
        return CVFTSaleRequest(mid.c_str(), tid.c_str(), seq.c_str(), code.c_str(), ccno.c_str(),
                               expdate.c_str(), cvc.c_str(), extField.c_str(), inst.c_str(),
                               vftcode.c_str(), amount.c_str(), currency.c_str(), orderid.c_str(),
                               koicode.c_str(), hostlogkey.c_str(), authcode.c_str());
    }
};

// Card, expiry, CVV2, amount, VFT code, order id and KOI code stay as in the valid sale. The
// reversal frames can therefore prove that the request blanks them itself, and that it does not
// just pass on empty inputs.
SaleInputs Reversal(const std::string& code) {
    SaleInputs in;
    in.code = code;
    in.hostlogkey = kHostLogKey;
    in.authcode = "AB12CD";
    return in;
}

std::string FrameOf(const CVFTSaleRequest& request) {
    return test::RequestFrame(request);
}

// A golden frame from "SS" on, by hand: the fields every case sends alike
// (merchant, terminal, sequence number 0007, the separator) are written
// here once; a case gives the others as the frame carries them.
struct GoldenCase {
    const char* what;
    SaleInputs (*inputs)();
    std::string length;  // the frame length field
    std::string code, vftcode, flags, card, expdate;
    std::string cvcAndExtField;  // as sent, when flagged
    std::string amount, currency, inst;
    std::string references;  // order id, host log key, authorisation code, KOI code
};

std::string FromSS(const GoldenCase& c) {
    return "SS" + c.length + "VFTO" + "0123456789" + "12345678" + "0007" + c.code + c.vftcode +
           c.flags + c.card + "=" + c.expdate + c.cvcAndExtField + c.amount + c.currency + c.inst +
           c.references;
}

class VFTSaleRequestFrames : public testing::TestWithParam<GoldenCase> {};

TEST_P(VFTSaleRequestFrames, MatchesTheHandWrittenFrame) {
    const GoldenCase& c = GetParam();
    EXPECT_EQ(FrameOf(c.inputs().Make()), Framed(FromSS(c))) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, VFTSaleRequestFrames,
    testing::Values(
        //         what, inputs,
        //         length  code  vftcode flags       card            expdate  CVV2 and extField
        //         amount          currency inst  references
        GoldenCase{"sale with CVV2, KOI code and order id", [] { return SaleInputs(); },
                   "0125", "54", "VF01", "NYYYNNNN", kCardField,     "2612",  "123",
                   "000000001500", "TL",    "05", kOrderId + "7"},
        GoldenCase{"sale with an additional reference, no CVV2, no KOI code",
                   [] {
                       SaleInputs in;
                       in.cvc = "XXX";
                       in.koicode = "";
                       in.extField = "REF-42";
                       return in;
                   },
                   "0145", "54", "VF01", "YNYNNNNN", kCardField,     "2612",  "REF-42" + Spaces(18),
                   "000000001500", "TL",    "05", kOrderId},
        GoldenCase{"sale with a three-letter currency cut to two",
                   [] {
                       SaleInputs in;
                       in.currency = "YTL";
                       in.cvc = "";
                       return in;
                   },
                   "0122", "54", "VF01", "NNYYNNNN", kCardField,     "2612",  "",
                   "000000001500", "YT",    "05", kOrderId + "7"},
        GoldenCase{"reversal by host log key blanks the card fields", [] { return Reversal("75"); },
                   "0121", "75", "XXXX", "NNNNNNNN", kZeroCardField, "0000",  "",
                   "000000000000", "XX",    "XX", kHostLogKey + "AB12CD"},
        GoldenCase{"reversal by order id needs no authorisation code",
                   [] {
                       SaleInputs in = Reversal("75");
                       in.hostlogkey = kOrderId;
                       in.authcode = "";
                       return in;
                   },
                   "0121", "75", "XXXX", "NNYNNNNN", kZeroCardField, "0000",  "",
                   "000000000000", "XX",    "XX", kOrderId},
        GoldenCase{"66 keeps a positive amount",
                   [] {
                       SaleInputs in = Reversal("66");
                       in.amount = "250";
                       return in;
                   },
                   "0121", "66", "XXXX", "NNNNNNNN", kZeroCardField, "0000",  "",
                   "000000000250", "XX",    "XX", kHostLogKey + "AB12CD"},
        GoldenCase{"66 with amount 0 sends zeros",
                   [] {
                       SaleInputs in = Reversal("66");
                       in.amount = "0";
                       return in;
                   },
                   "0121", "66", "XXXX", "NNNNNNNN", kZeroCardField, "0000",  "",
                   "000000000000", "XX",    "XX", kHostLogKey + "AB12CD"},
        GoldenCase{"66 with no amount sends zeros",
                   [] {
                       SaleInputs in = Reversal("66");
                       in.amount = "";
                       return in;
                   },
                   "0121", "66", "XXXX", "NNNNNNNN", kZeroCardField, "0000",  "",
                   "000000000000", "XX",    "XX", kHostLogKey + "AB12CD"}));
// clang-format on

struct CheckCase {
    const char* what;
    SaleInputs (*inputs)();
    int code;
    const char* text;
};

class VFTSaleRequestChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(VFTSaleRequestChecks, FirstFailingCheckGivesItsCodeAndText) {
    const CheckCase& c = GetParam();
    const CVFTSaleRequest request = c.inputs().Make();
    EXPECT_EQ(request.GetFailure().code, c.code) << c.what;
    EXPECT_EQ(request.GetFailure().text, c.text) << c.what;
    EXPECT_EQ(FrameOf(request), "") << c.what << ": a refused request writes no frame";
}

#define WITH(field, value) \
    [] {                   \
        SaleInputs in;     \
        in.field = value;  \
        return in;         \
    }
#define REVERSAL_WITH(code, field, value) \
    [] {                                  \
        SaleInputs in = Reversal(code);   \
        in.field = value;                 \
        return in;                        \
    }

INSTANTIATE_TEST_SUITE_P(
    Table, VFTSaleRequestChecks,
    testing::Values(
        CheckCase{"everything bad: mid first",
                  [] {
                      SaleInputs in;
                      in.mid = "1";
                      in.tid = "x";
                      in.code = "x";
                      in.seq = "x";
                      in.ccno = "x";
                      return in;
                  },
                  142, "INVALID Mid - 1"},
        CheckCase{"tid of nine", WITH(tid, "123456789"), 143, "INVALID Tid - 123456789"},
        CheckCase{"one-digit transaction code", WITH(code, "5"), 184,
                  "INVALID Transaction Code - 5"},
        CheckCase{"transaction code with a letter", WITH(code, "5A"), 184,
                  "INVALID Transaction Code - 5A"},
        CheckCase{"empty sequence number", WITH(seq, ""), 181, "INVALID TransSeqNo - "},
        CheckCase{"five-digit sequence number", WITH(seq, "12345"), 181,
                  "INVALID TransSeqNo - 12345"},
        CheckCase{"three-character VFT code", WITH(vftcode, "VF0"), 156,
                  "INVALID VFT TranCode - VF0"},
        CheckCase{"nineteen-digit card, masked", WITH(ccno, "4543210000000011000"), 131,
                  "INVALID CardNo - 4543***********1000"},
        CheckCase{"three-digit expiry", WITH(expdate, "261"), 138, "ExpireDate - 261"},
        CheckCase{"order id of 23", WITH(orderid, kOrderId.substr(1)), 144,
                  "INVALID OrderID - RD-2026/12.22_000000001"},
        CheckCase{"order id with a space", WITH(orderid, "ORD 2026/12.22_000000001"), 144,
                  "INVALID OrderID - ORD 2026/12.22_000000001"},
        CheckCase{"one instalment", WITH(inst, "1"), 140, "INVALID Instalment Count - 01"},
        CheckCase{"thirteen-digit amount is not cut", WITH(amount, "0000000001500"), 137,
                  "INVALID Amount - 0000000001500"},
        CheckCase{"amount with a point", WITH(amount, "15.00"), 137, "INVALID Amount - 15.00"},
        CheckCase{"unknown currency", WITH(currency, "EU"), 147, "INVALID Currency - EU"},
        CheckCase{"two-digit CVV2, not shown", WITH(cvc, "12"), 139, "INVALID CVV2 - **"},
        CheckCase{"four-digit CVV2 is not cut", WITH(cvc, "1234"), 139, "INVALID CVV2 - ****"},
        CheckCase{"KOI code 0", WITH(koicode, "0"), 157, "INVALID KOI Code - 0"},
        CheckCase{"KOI code 12 is not cut", WITH(koicode, "12"), 157, "INVALID KOI Code - 12"},
        CheckCase{"reversal with a 17-character host log key",
                  REVERSAL_WITH("75", hostlogkey, kHostLogKey.substr(1)), 132,
                  "INVALID HostLogKey - 00001P00000123456"},
        CheckCase{"reversal with a hyphen in the authorisation code",
                  REVERSAL_WITH("75", authcode, "AB-12C"), 133, "INVALID AuthCode - AB-12C"},
        CheckCase{"reversal by an order id with a space",
                  REVERSAL_WITH("75", hostlogkey, "ORD 2026/12.22_000000001"), 144,
                  "INVALID OrderID - ORD 2026/12.22_000000001"},
        CheckCase{"66 does not take an order id", REVERSAL_WITH("66", hostlogkey, kOrderId), 132,
                  "INVALID HostLogKey - ORD-2026/12.22_000000001"}));

#undef WITH
#undef REVERSAL_WITH

TEST(VFTSaleRequest, AnotherTwoDigitCodePassesWithoutFurtherChecks) {
    SaleInputs in;
    in.code = "10";
    in.ccno = "";
    in.vftcode = "";
    EXPECT_FALSE(in.Make().GetFailure().Failed());
}

}  // namespace
