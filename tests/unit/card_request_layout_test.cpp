// The card and point request messages, byte for byte. The golden frames are
// written from the layout tables: STX, the fields in order, ETX, LRC.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poscomm/card/card.h"
#include "support/golden_frame.h"

namespace poscomm {
namespace {

// Checks the bytes that CCardTransaction lays out by taking one set of passing texts, changing a
// few of them and comparing the result with a frame, a field at an offset or a length written out
// by hand. A change function edits a fresh Texts, Inputs() lends out its strings as pointers, and
// Build() runs Validate and then BuildRequest on a new record and returns the message as a string.
// Validate has to come first and succeed, since BuildRequest otherwise gives 0. The pointers
// belong to the Texts, so it must outlive the inputs and be changed before Inputs() is called.
struct Texts {
    std::string mid = "0123456789", tid = "12345678", reqno = "042", trancode = "0";
    // The amount is shorter than its 12-digit field, so the frames show the padding: 1500 goes out
    // as 000000001500. The instalment count 1 goes out as 01.
    std::string instnumber = "1", amount = "1500", ccno = "4000123412341234", expdate = "2612";
    // An empty extension adds nothing to the authorisation frame, not even blanks; the currency
    // then follows the order id directly.
    std::string cvc = "123", extField = "", authcode = "A1B2C3";
    // 18 characters for the host log key and 24 for the order id. The reversal rows rely on these
    // lengths to get one reference or the other.
    std::string hostlogkey = "123456789012345678", orderid = "ORDER-2026.12/22_0000001";
    std::string multpoint = "00", extpoint = "000000", CurrencyCode = "TL", koicode = "";
    // The leading blank is part of the text and brings it to six characters.
    std::string versionText = " 2.3.4";

    // Assigning to one of the strings later can move its storage, so the inputs have to be taken
    // again after a change, as the last test does once it has shortened mid.
    CardTransactionInputs Inputs() const {
        CardTransactionInputs in;
        in.hostip = "127.0.0.1";
        in.port = "5000";
        in.mid = mid.c_str();
        in.tid = tid.c_str();
        in.reqno = reqno.c_str();
        in.trancode = trancode.c_str();
        in.instnumber = instnumber.c_str();
        in.amount = amount.c_str();
        in.ccno = ccno.c_str();
        in.expdate = expdate.c_str();
        in.cvc = cvc.c_str();
        in.extField = extField.c_str();
        in.authcode = authcode.c_str();
        in.hostlogkey = hostlogkey.c_str();
        in.orderid = orderid.c_str();
        in.multpoint = multpoint.c_str();
        in.extpoint = extpoint.c_str();
        in.CurrencyCode = CurrencyCode.c_str();
        in.koicode = koicode.c_str();
        in.versionText = versionText.c_str();
        return in;
    }
};

using Change = void (*)(Texts&);

// The request as the record lays it out into a buffer full of 0xAA; the
// buffer beyond the message must come back zeroed.
std::string Build(int kind, const Texts& texts) {
    CCardTransaction record(kind);
    const CardTransactionInputs in = texts.Inputs();
    EXPECT_EQ(record.Validate(in).code, 0);
    std::vector<unsigned char> buffer(kCardRequestBufferSize, 0xAA);
    const int length = record.BuildRequest(in, buffer.data(), buffer.size());
    for (size_t i = length > 0 ? static_cast<size_t>(length) : 0; i < buffer.size(); ++i)
        if (buffer[i] != 0) {
            ADD_FAILURE() << "byte " << i << " behind the message is not zero";
            break;
        }
    return std::string(buffer.begin(), buffer.begin() + (length > 0 ? length : 0));
}

using golden::Framed;

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}
const std::string kSixteenZeros = "0000000000000000";

struct GoldenCase {
    const char* name;
    int kind;
    // Null sends the default texts unchanged. The byte-for-byte test checks for null; the field
    // and size tests call their change directly, so their rows must have one.
    Change change;
    std::string frame;
};

const GoldenCase kGoldenCases[] = {
    {"authorisation, one payment", 2, nullptr,
     Framed("0123456789"
            "12345678"
            "042"
            "W"
            "74"
            "M"
            "NNNNY"
            "4000123412341234" +
            Blanks(11) +
            "="
            "2612" +
            kSixteenZeros +
            "000000001500"
            "123"
            "01"
            "      "
            "00"
            "000000" +
            kSixteenZeros +
            "ORDER-2026.12/22_0000001"
            "TL"
            " 2.3.4")},
    {"authorisation, instalments, campaign and extension", 2,
     [](Texts& t) {
         // More than one payment turns the processing code of an authorisation from 74 into 53.
         t.instnumber = "12";
         // Sets the first of the five flags to Y and goes out between the currency and the version
         // text.
         t.koicode = "12";
         // Ten characters are filled up with 14 blanks to 24, behind the order id, and the second
         // flag becomes Y.
         t.extField = "REF-10CHAR";
         // XXX in capitals goes out as it is and turns the last flag to N; the field rows below
         // show that xxx in small letters leaves it at Y.
         t.cvc = "XXX";
         t.extpoint = "000010";
     },
     Framed("0123456789"
            "12345678"
            "042"
            "W"
            "53"
            "M"
            "YYYNN"
            "4000123412341234" +
            Blanks(11) +
            "="
            "2612" +
            kSixteenZeros +
            "000000001500"
            "XXX"
            "12"
            "      "
            "00"
            "000010" +
            kSixteenZeros +
            "ORDER-2026.12/22_0000001"
            "REF-10CHAR" +
            Blanks(14) +
            "TL"
            "12"
            " 2.3.4")},
    {"capture without card data", 2,
     [](Texts& t) {
         t.trancode = "1";
         // Card data that is not given still takes up its place: 27 blanks for the number, 0000
         // for the expiry, 000 for the cvc. The order id can be empty because a capture carries
         // the host log key there.
         t.ccno = t.expdate = t.cvc = t.orderid = "";
         // On a capture the extension only sets its flag to Y; its text does not appear in the
         // frame.
         t.extField = "REF";
         t.multpoint = "03";
         t.hostlogkey = "1234567890P1234567";
         t.CurrencyCode = "YT";
     },
     Framed("0123456789"
            "12345678"
            "042"
            "W"
            "73"
            "M"
            "NYNYY" +
            Blanks(27) +
            "="
            "0000" +
            kSixteenZeros +
            "000000001500"
            "000"
            "01"
            "A1B2C3"
            "03"
            "000000" +
            kSixteenZeros +
            "1234567890P1234567"
            "YT")},
    {"card reversal by host log key", 4, [](Texts& t) { t.ccno = t.expdate = t.cvc = ""; },
     std::string("\x02"
                 "0123456789"
                 "12345678"
                 "042"
                 "Y"
                 "75"
                 "M"
                 "123456789012345678"
                 "\x03"
                 "\x23")},
    {"card reversal by order id", 4,
     [](Texts& t) {
         t.trancode = "2";
         // The blanks at both ends are trimmed off, and the 24 characters left are sent as an
         // order id, marked O instead of M.
         t.hostlogkey = "  ORDER-2026.12/22_0000001 ";
     },
     Framed("0123456789"
            "12345678"
            "042"
            "Y"
            "67"
            "O"
            "ORDER-2026.12/22_0000001")},
    {"point usage", 6, [](Texts& t) { t.trancode = "PNTU"; },
     Framed("PNTU"
            "0123456789"
            "12345678"
            "042"
            "4000123412341234"
            "2612"
            "000000001500"
            "ORDER-2026.12/22_0000001"
            "TL"
            " 2.3.4")},
    {"point inquiry of a 19-digit card", 6,
     [](Texts& t) {
         t.trancode = "PNTI";
         // Point requests have no 27-character card area. The number goes out unpadded, so 19
         // digits move what follows by three bytes compared with 16.
         t.ccno = "4000123412341234567";
         // An empty currency takes up no bytes here. The texts still hold an amount and an order
         // id, but an inquiry writes zeros in both places.
         t.CurrencyCode = "";
     },
     Framed("PNTI"
            "0123456789"
            "12345678"
            "042"
            "4000123412341234567"
            "2612"
            "000000000000"
            "000000000000000000000000"
            " 2.3.4")},
    {"point return", 6,
     [](Texts& t) {
         t.trancode = "PNTR";
         t.ccno = t.expdate = "";
     },
     Framed("PNTR"
            "0123456789"
            "12345678"
            "042"
            "000000001500"
            "123456789012345678"
            "TL"
            " 2.3.4")},
    {"point reversal by host log key", 7, [](Texts& t) { t.trancode = "PNTV"; },
     std::string("\x02"
                 "PNTV"
                 "0123456789"
                 "12345678"
                 "042"
                 "000000000000000"
                 "0"
                 "123456789012345678"
                 "\x03"
                 "\x29")},
    {"point reversal by order id", 7,
     [](Texts& t) {
         t.trancode = "PNTV";
         // The digit before the reference tells the two forms apart: 1 for an order id, 0 for a
         // host log key.
         t.hostlogkey = "ORDER-2026.12/22_0000001";
     },
     Framed("PNTV"
            "0123456789"
            "12345678"
            "042"
            "000000000000000"
            "1"
            "ORDER-2026.12/22_0000001")},
};

TEST(CardRequestLayout, WritesEveryKindByteForByte) {
    for (const GoldenCase& c : kGoldenCases) {
        Texts texts;
        if (c.change) c.change(texts);
        EXPECT_EQ(Build(c.kind, texts), c.frame) << c.name;
    }
}

// Single fields of the card request at their offsets.
struct FieldCase {
    const char* name;
    Change change;
    // Counted from the STX at 0. The processing code is at 1 + 10 + 8 + 3 + 1 = 23, behind mid,
    // tid, reqno and the W.
    size_t offset;
    std::string bytes;
};

const FieldCase kCardFieldCases[] = {
    // Processing code (23) and instalment count (94) by trancode and count.
    {"authorisation, 0", [](Texts& t) { t.instnumber = "0"; }, 23, "74"},
    {"authorisation count 0", [](Texts& t) { t.instnumber = "0"; }, 94, "00"},
    {"authorisation, 01", [](Texts& t) { t.instnumber = "01"; }, 23, "74"},
    {"authorisation, 2", [](Texts& t) { t.instnumber = "2"; }, 23, "53"},
    {"authorisation count 2", [](Texts& t) { t.instnumber = "2"; }, 94, "02"},
    {"authorisation count 07", [](Texts& t) { t.instnumber = "07"; }, 94, "07"},
    {"capture, 1", [](Texts& t) { t.trancode = "1"; }, 23, "73"},
    {"capture, 6",
     [](Texts& t) {
         t.trancode = "1";
         t.instnumber = "6";
     },
     23, "55"},
    {"return, 1", [](Texts& t) { t.trancode = "2"; }, 23, "63"},
    {"return, 3",
     [](Texts& t) {
         t.trancode = "2";
         t.instnumber = "3";
     },
     23, "65"},
    {"instalment authorisation",
     [](Texts& t) {
         t.trancode = "3";
         t.instnumber = "6";
     },
     23, "53"},
    {"instalment capture",
     [](Texts& t) {
         t.trancode = "4";
         t.instnumber = "9";
     },
     23, "55"},
    {"sale, 1", [](Texts& t) { t.trancode = "5"; }, 23, "83"},
    {"sale, 12",
     [](Texts& t) {
         t.trancode = "5";
         t.instnumber = "12";
     },
     23, "83"},
    {"sale count 12",
     [](Texts& t) {
         t.trancode = "5";
         t.instnumber = "12";
     },
     94, "12"},
    // Flags (26-30) and the card data area (31-62).
    {"multiplier flag", [](Texts& t) { t.multpoint = "02"; }, 26, "NNNYY"},
    {"cvc xxx is sent and flagged", [](Texts& t) { t.cvc = "xxx"; }, 91, "xxx"},
    {"cvc xxx flag", [](Texts& t) { t.cvc = "xxx"; }, 30, "Y"},
    {"campaign on a capture",
     [](Texts& t) {
         t.trancode = "1";
         t.koicode = "7";
     },
     26, "Y"},
    {"19-digit card", [](Texts& t) { t.ccno = "4000123412341234567"; }, 31,
     "4000123412341234567" + Blanks(8) + "=2612"},
    {"amount padded", [](Texts& t) { t.amount = "7"; }, 79, "000000000007"},
    {"full amount", [](Texts& t) { t.amount = "123456789012"; }, 79, "123456789012"},
    {"capture amount",
     [](Texts& t) {
         t.trancode = "2";
         t.amount = "99";
     },
     79, "000000000099"},
};

TEST(CardRequestLayout, PlacesCodesFlagsAndCardDataAtTheirOffsets) {
    for (const FieldCase& c : kCardFieldCases) {
        Texts texts;
        c.change(texts);
        const std::string frame = Build(kKindCardTransaction, texts);
        // substr throws when the offset lies beyond the end, so a short or empty frame has to stop
        // the test before it.
        ASSERT_GE(frame.size(), c.offset + c.bytes.size()) << c.name;
        EXPECT_EQ(frame.substr(c.offset, c.bytes.size()), c.bytes) << c.name;
    }
}

// The message must fit the 1056-byte cipher frame; a capture whose card
// number makes it exactly 1056 bytes long still goes.
struct SizeCase {
    const char* name;
    int kind;
    Change change;
    size_t length;  // 0: refused
};

const SizeCase kSizeCases[] = {
    {"capture of exactly the frame", 2,
     [](Texts& t) {
         t.trancode = "1";
         t.ccno = std::string(935, '4');
     },
     1056},
    {"capture one byte over", 2,
     [](Texts& t) {
         t.trancode = "1";
         t.ccno = std::string(936, '4');
     },
     0},
    {"long campaign code", 2, [](Texts& t) { t.koicode = "1" + std::string(1000, '0'); }, 0},
    {"long extension", 2, [](Texts& t) { t.extField = std::string(1100, 'E'); }, 0},
    {"huge capture card number", 2,
     [](Texts& t) {
         t.trancode = "2";
         t.ccno = std::string(5000, '4');
     },
     0},
    {"point return with a long card number", 6,
     [](Texts& t) {
         t.trancode = "PNTR";
         t.ccno = std::string(2000, '4');
     },
     0},
};

TEST(CardRequestLayout, RefusesAMessageThatWouldNotFitTheFrame) {
    for (const SizeCase& c : kSizeCases) {
        Texts texts;
        c.change(texts);
        EXPECT_EQ(Build(c.kind, texts).size(), c.length) << c.name;
    }
}

// The texts that no check bounds go out whole, moving what follows them: a
// capture's card number, an extension, a point request's version text.
TEST(CardRequestLayout, WritesTheUncheckedLongerTextsWhole) {
    const struct {
        const char* name;
        int kind;
        Change atWidth;
        Change longer;  // the same text, three characters over its width
        const char* text;
    } cases[] = {
        {"capture card number", 2,
         [](Texts& t) {
             t.trancode = "1";
             t.ccno = std::string(27, '4');
         },
         [](Texts& t) {
             t.trancode = "1";
             t.ccno = std::string(30, '4');
         },
         "444444444444444444444444444444="},
        {"extension", 2, [](Texts& t) { t.extField = std::string(24, 'E'); },
         [](Texts& t) { t.extField = std::string(27, 'E'); }, "EEEEEEEEEEEEEEEEEEEEEEEEEEETL"},
        {"point version text", 6,
         [](Texts& t) {
             t.trancode = "PNTI";
             t.versionText = "V2.3.4";
         },
         [](Texts& t) {
             t.trancode = "PNTI";
             t.versionText = "V2.3.4.5.";
         },
         "TLV2.3.4.5.\x03"},
    };
    for (const auto& c : cases) {
        Texts atWidth, longer;
        c.atWidth(atWidth);
        c.longer(longer);
        const std::string frame = Build(c.kind, longer);
        EXPECT_EQ(frame.size(), Build(c.kind, atWidth).size() + 3) << c.name;
        EXPECT_NE(frame.find(c.text), std::string::npos) << c.name;
    }
}

TEST(CardRequestLayout, LaysNothingOutForUnvalidatedInputs) {
    Texts texts;
    CCardTransaction record(kKindCardTransaction);
    std::vector<unsigned char> buffer(kCardRequestBufferSize, 0xAA);
    EXPECT_EQ(record.BuildRequest(texts.Inputs(), buffer.data(), buffer.size()), 0);
    texts.mid = "1";
    EXPECT_EQ(record.Validate(texts.Inputs()).code, 142);
    EXPECT_EQ(record.BuildRequest(texts.Inputs(), buffer.data(), buffer.size()), 0);
    EXPECT_EQ(std::vector<unsigned char>(buffer.size(), 0), buffer);
}

}  // namespace
}  // namespace poscomm
