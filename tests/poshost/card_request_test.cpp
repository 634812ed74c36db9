// The host's reader of card and point requests, on frames written by hand
// from the request layouts.

#include "tools/poshost/messages/card_request.h"

#include <gtest/gtest.h>

#include "support/golden_frame.h"

namespace {

using golden::Framed;
using poshost::CardMessage;
using poshost::CardRequest;

const std::string kHead =
    "0123456789"
    "12345678"
    "042";  // mid, tid, reqno (Framed puts STX in front)
const std::string kZeros16 = "0000000000000000";

// A card request (class W) from its fields in wire order: the processing
// code with the marker and flags, the card number (27 places, blank-padded),
// the expiry, the amount, CVV2, instalments and authorisation code; the point
// multiplier and extra points are "00" and "000000" in every case, and what
// follows the second block of zeros (the host log key or the order id, the
// extension, currency, campaign and version) comes whole as `tail`.
std::string CardFrame(const char* codeAndFlags, const char* ccno, const char* expdate,
                      const char* amount, const char* cvc, const char* instalments,
                      const char* authcode, const std::string& tail) {
    return Framed(kHead + codeAndFlags + ccno + "=" + expdate + kZeros16 + amount + cvc +
                  instalments + authcode + "00" + "000000" + kZeros16 + tail);
}

// A point request: its type, the head, then the fields of that type.
std::string PointFrame(const char* pointtype, const std::string& fields) {
    return Framed(pointtype + kHead + fields);
}

const char kCard16[] = "4938410000000018           ";
const char kCard19[] = "4938410000000000018        ";
const char kNoCard[] = "                           ";

struct RequestCase {
    const char* name;
    std::string frame;
    CardMessage message;
    int kind;
    // Fields compared when not null.
    const char* ccno;
    const char* amount;
    const char* reference;  // hostlogkey, or the reversal's reference
    const char* orderid;
    const char* extra;  // koicode, extField, pointtype or the reversal code
};

const RequestCase kCases[] = {
    {"authorisation, 12 instalments, campaign 12",
     CardFrame("W53MYNNNY", kCard16, "1226", "000000001500", "123", "12", "      ",
               "ORDER-2026.12/22_0000001"
               "TL"
               "12"
               " 2.3.4"),
     CardMessage::Authorisation, 2, "4938410000000018", "000000001500", nullptr,
     "ORDER-2026.12/22_0000001", "12"},
    {"sale with a 19-digit card and an extension field",
     CardFrame("W83MNYNNN", kCard19, "1226", "000000002500", "XXX", "00", "      ",
               "ORDER00000000000000000A1"
               "REF-10    "
               "              "
               "YT"
               " 2.3.4"),
     CardMessage::Sale, 2, "4938410000000000018", "000000002500", nullptr,
     "ORDER00000000000000000A1", "REF-10"},
    {"sale with an extension field longer than its places, and a campaign",
     CardFrame("W83MYYNNN", kCard16, "1226", "000000002500", "XXX", "00", "      ",
               "ORDER00000000000000000A1"
               "REFERENCE-OF-THIRTY-CHARS-1234"
               "TL"
               "3"
               " 2.3.4"),
     CardMessage::Sale, 2, "4938410000000018", "000000002500", nullptr, "ORDER00000000000000000A1",
     "3"},
    {"sale with a long extension field",
     CardFrame("W83MNYNNN", kCard16, "1226", "000000002500", "XXX", "00", "      ",
               "ORDER00000000000000000A1"
               "REFERENCE-OF-THIRTY-CHARS-1234"
               "YT"
               " 2.3.4"),
     CardMessage::Sale, 2, "4938410000000018", "000000002500", nullptr, "ORDER00000000000000000A1",
     "REFERENCE-OF-THIRTY-CHARS-1234"},
    {"capture without card data",
     CardFrame("W73MNNNNN", kNoCard, "0000", "000000001500", "000", "00", "A1B2C3",
               "261222101000000001"
               "TL"),
     CardMessage::Capture, 2, "", "000000001500", "261222101000000001", nullptr, nullptr},
    {"instalment return",
     CardFrame("W65MNNNNN", kNoCard, "0000", "000000000500", "000", "06", "A1B2C3",
               "261222101000000002"
               "TL"),
     CardMessage::Return, 2, "", "000000000500", "261222101000000002", nullptr, nullptr},
    {"capture with a card number longer than its places",
     CardFrame("W73MNNNNN", "1234567890123456789012345678901", "0000", "000000000100", "000", "00",
               "A1B2C3",
               "261222101000000001"
               "TL"),
     CardMessage::Capture, 2, "1234567890123456789012345678901", "000000000100",
     "261222101000000001", nullptr, nullptr},
    {"card reversal by host log key",
     Framed(kHead + "Y77M"
                    "261222101000000003"),
     CardMessage::Reversal, 4, nullptr, nullptr, "261222101000000003", nullptr, "77"},
    {"card reversal by order id",
     Framed(kHead + "Y75O"
                    "ORDER00000000000000000A1"),
     CardMessage::Reversal, 4, nullptr, nullptr, "ORDER00000000000000000A1", nullptr, "75"},
    {"point inquiry",
     PointFrame("PNTI",
                "4938410000000018"
                "1226"
                "000000000000"
                "000000000000000000000000"
                "TL"
                " 2.3.4"),
     CardMessage::PointInquiry, 6, "4938410000000018", "000000000000", nullptr, nullptr, "PNTI"},
    {"point inquiry without a currency (the terminal does not check it there)",
     PointFrame("PNTI",
                "4938410000000018"
                "1230"
                "000000000000"
                "000000000000000000000000"
                " 2.3.4"),
     CardMessage::PointInquiry, 6, "4938410000000018", "000000000000", nullptr, nullptr, "PNTI"},
    {"point return without a currency",
     PointFrame("PNTR",
                "000000000250"
                "2612221010P0000004"
                " 2.3.4"),
     CardMessage::PointReturn, 6, "", "000000000250", "2612221010P0000004", nullptr, "PNTR"},
    {"point usage with a 19-digit card",
     PointFrame("PNTU",
                "4938410000000000018"
                "1226"
                "000000000750"
                "ORDER00000000000000000P1"
                "TL"
                " 2.3.4"),
     CardMessage::PointUsage, 6, "4938410000000000018", "000000000750", nullptr,
     "ORDER00000000000000000P1", "PNTU"},
    {"point return without card data",
     PointFrame("PNTR",
                "000000000250"
                "2612221010P0000004"
                "TL"
                " 2.3.4"),
     CardMessage::PointReturn, 6, "", "000000000250", "2612221010P0000004", nullptr, "PNTR"},
    {"point reversal by host log key",
     PointFrame("PNTV",
                "000000000000000"
                "0"
                "2612221010P0000004"),
     CardMessage::PointReversal, 7, nullptr, nullptr, "2612221010P0000004", nullptr, "PNTV"},
    {"point reversal by order id",
     PointFrame("PNTV",
                "000000000000000"
                "1"
                "ORDER00000000000000000P1"),
     CardMessage::PointReversal, 7, nullptr, nullptr, "ORDER00000000000000000P1", nullptr, "PNTV"},
};

void ExpectRequest(const RequestCase& c) {
    SCOPED_TRACE(c.name);
    CardRequest r;
    std::string error;
    ASSERT_TRUE(poshost::ParseCardRequest(c.frame, r, error)) << error;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.mid, "0123456789");
    EXPECT_EQ(r.tid, "12345678");
    EXPECT_EQ(r.reqno, "042");
    const bool reversal = c.kind == 4 || c.kind == 7;
    std::string extra = r.extField;
    if (c.kind == 4)
        extra = r.processingCode;
    else if (c.kind == 6 || c.kind == 7)
        extra = r.pointtype;
    else if (r.campaignFlag)
        extra = r.koicode;
    const std::pair<const char*, std::string> checks[] = {
        {c.ccno, r.ccno},
        {c.amount, r.amount},
        {c.reference, reversal ? r.reference : r.hostlogkey},
        {c.orderid, r.orderid},
        {c.extra, extra},
    };
    for (const auto& [wanted, actual] : checks) {
        if (wanted) {
            EXPECT_EQ(actual, wanted);
        }
    }
}

TEST(PoshostCardRequest, ReadsEveryLayout) {
    for (const RequestCase& c : kCases) ExpectRequest(c);
}

TEST(PoshostCardRequest, ReadsTheCardFieldsOfAnAuthorisation) {
    CardRequest r;
    std::string error;
    // Entry 0 has the flags YNNNY: the first sets campaignFlag, the second belongs to
    // extensionFlag and the last sets verificationFlag. Behind the amount stand "123" for cvc and
    // "12" for instalments.
    ASSERT_TRUE(poshost::ParseCardRequest(kCases[0].frame, r, error)) << error;
    EXPECT_TRUE(r.campaignFlag);
    EXPECT_TRUE(r.verificationFlag);
    EXPECT_FALSE(r.extensionFlag);
    EXPECT_EQ(r.expdate, "1226");
    EXPECT_EQ(r.cvc, "123");
    EXPECT_EQ(r.instalments, "12");
    EXPECT_EQ(r.currency, "TL");
    EXPECT_EQ(r.versionText, " 2.3.4");
}

struct BadCase {
    const char* name;
    std::string frame;
};

TEST(PoshostCardRequest, RefusesFramesOfNoKnownLayout) {
    const BadCase cases[] = {
        {"unknown processing code",
         CardFrame("W99MNNNNN", kNoCard, "0000", "000000001500", "000", "00", "A1B2C3",
                   "261222101000000001"
                   "TL")},
        {"capture cut short", Framed(kHead + "W73MNNNNN" + kNoCard + "=0000")},
        {"reversal reference of 20 characters", Framed(kHead + "Y75M"
                                                               "26122210100000000312")},
        {"authorisation with text but no campaign flag",
         CardFrame("W74MNNNNN", kCard16, "1226", "000000001500", "123", "01", "      ",
                   "ORDER-2026.12/22_0000001"
                   "TL"
                   "12"
                   " 2.3.4")},
        {"no ETX", std::string("\x02") + "0123456789"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CardRequest r;
        std::string error;
        EXPECT_FALSE(poshost::ParseCardRequest(c.frame, r, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

namespace {

// Every valid frame cut short at each length, and with each byte turned into
// an ETX, is read or refused without reading outside it (run under ASan).
TEST(PoshostCardRequest, SurvivesDamagedFrames) {
    for (const RequestCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without its ETX a frame is always refused.
        for (std::size_t length = 0; length + 2 < c.frame.size(); ++length) {
            // The longest prefix stops one byte short of the complete fields. The card reversal by
            // host log key has 46 bytes in all, so length runs from 0 to 43, while its STX and
            // fields take 44.
            CardRequest r;
            std::string error;
            EXPECT_FALSE(poshost::ParseCardRequest(c.frame.substr(0, length), r, error)) << length;
        }
        for (std::size_t at = 1; at + 2 < c.frame.size(); ++at) {
            std::string damaged = c.frame;
            // The loop starts behind the STX and ends before the real ETX, so this one comes too
            // early in each round. The LRC is left as it was. No result is asserted, since either
            // is allowed.
            damaged[at] = '\x03';
            CardRequest r;
            std::string error;
            poshost::ParseCardRequest(damaged, r, error);
        }
    }
}

}  // namespace
