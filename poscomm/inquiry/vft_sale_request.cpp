// The VFT sale, reversal and "66" request.
#include "poscomm/inquiry/vft_sale_request.h"

#include <cstring>

#include "poscomm/framing/frame_writer.h"
#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/check_rule.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

using Fields = CVFTSaleRequest::Fields;
using Rule = CheckRule<const Fields>;

// Exact and case-sensitive, so a currency of "tl" is not "TL" and fails its check.
bool Is(const char* text, const char* value) {
    return std::strcmp(text, value) == 0;
}

// Copies a caller's text into a field of `width` characters, cut there.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
    // The room behind the wire width decides what a check sees. A mid buffer has N = 12 and keeps
    // 11 characters, so an 11-digit number arrives as 11 digits and is refused; CurrencyCode has N
    // = 3, so "TLX" arrives as "TL" and passes.
    CopyBounded(field, text, N - 1);
}

// What the checks accept as present: a CVV2 but for none ("" or "XXX"), an
// additional reference or a KOI code when given.
bool HasCVV2(const Fields& f) {
    return f.cvc[0] != '\0' && !Is(f.cvc, "XXX");
}
bool HasExtField(const Fields& f) {
    return f.extField[0] != '\0';
}
bool HasKOICode(const Fields& f) {
    return f.koicode[0] != '\0';
}
// A "75" names the sale it reverses by its 24-character order id, or by host
// log key and authorisation code.
bool ReversesByOrderId(const Fields& f) {
    return Is(f.transactionCode, "75") && std::strlen(f.hostlogkey) == 24;
}
bool IsHostLogKey(const char* text) {
    return std::strlen(text) == 18 && IsAlnum(text);
}
bool IsAuthCode(const char* text) {
    return std::strlen(text) == 6 && IsAlnum(text);
}

// Every transaction code, in this order.
const Rule kCommonChecks[] = {
    {"mid", [](const Fields& f) { return IsDigitsOfLength(f.mid, 10); }, QEL_RESULT_INVALID_MID,
     "INVALID Mid - %s", [](const Fields& f) { return std::string(f.mid); }},
    {"tid", [](const Fields& f) { return IsDigitsOfLength(f.tid, 8); }, QEL_RESULT_INVALID_TID,
     "INVALID Tid - %s", [](const Fields& f) { return std::string(f.tid); }},
    {"transactionCode", [](const Fields& f) { return IsDigitsOfLength(f.transactionCode, 2); },
     QEL_RESULT_INVALID_TRANCODE, "INVALID Transaction Code - %s",
     [](const Fields& f) { return std::string(f.transactionCode); }},
    {"transSeqNo", [](const Fields& f) { return IsDigitsOfLength(f.transSeqNo, 1, 4); },
     QEL_RESULT_INVALID_REQNO, "INVALID TransSeqNo - %s",
     [](const Fields& f) { return std::string(f.transSeqNo); }},
};

// Sale "54", in this order. The expiry-date text has no "INVALID " prefix;
// the instalment count's shows the count as it would be sent.
const Rule kSaleChecks[] = {
    {"vftcode", [](const Fields& f) { return std::strlen(f.vftcode) == 4; },
     QEL_RESULT_INVALID_VFTCODE, "INVALID VFT TranCode - %s",
     [](const Fields& f) { return std::string(f.vftcode); }},
    {"ccno", [](const Fields& f) { return IsDigitsOfLength(f.ccno, 16); }, QEL_RESULT_INVALID_CCNO,
     "INVALID CardNo - %s", [](const Fields& f) { return MaskedCardNumber(f.ccno); }},
    {"expdate", [](const Fields& f) { return IsDigitsOfLength(f.expdate, 4); },
     QEL_RESULT_INVALID_EXPDATE, "ExpireDate - %s",
     [](const Fields& f) { return std::string(f.expdate); }},
    {"orderid",
     [](const Fields& f) { return std::strlen(f.orderid) == 24 && IsReferenceText(f.orderid); },
     QEL_RESULT_INVALID_ORDERID, "INVALID OrderID - %s",
     [](const Fields& f) { return std::string(f.orderid); }},
    {"instnumber", [](const Fields& f) { return IsInstalmentCount(f.instnumber); },
     QEL_RESULT_INVALID_INSTNUMBER, "INVALID Instalment Count - %s",
     [](const Fields& f) { return InstalmentCountAsSent(f.instnumber); }},
    {"amount", [](const Fields& f) { return IsDigitsOfLength(f.amount, 1, 12); },
     QEL_RESULT_INVALID_AMOUNT, "INVALID Amount - %s",
     [](const Fields& f) { return std::string(f.amount); }},
    {"CurrencyCode",
     [](const Fields& f) { return Is(f.CurrencyCode, "TL") || Is(f.CurrencyCode, "YT"); },
     QEL_RESULT_INVALID_CURRENCY, "INVALID Currency - %s",
     [](const Fields& f) { return std::string(f.CurrencyCode); }},
    // The additional reference is any text, sent when given.
    {"cvc", [](const Fields& f) { return !HasCVV2(f) || IsDigitsOfLength(f.cvc, 3); },
     QEL_RESULT_INVALID_CVC, "INVALID CVV2 - %s",
     [](const Fields& f) { return MaskedSecret(f.cvc); }},
    {"koicode",
     [](const Fields& f) {
         const long value = TextToInt(f.koicode);
         return !HasKOICode(f) || (std::strlen(f.koicode) == 1 && value >= 1 && value <= 9);
     },
     QEL_RESULT_INVALID_KOICODE, "INVALID KOI Code - %s",
     [](const Fields& f) { return std::string(f.koicode); }},
};

// The reference of the earlier sale, in hostlogkey, for every "66".
const Rule kHostLogKeyChecks[] = {
    {"hostlogkey", [](const Fields& f) { return IsHostLogKey(f.hostlogkey); },
     QEL_RESULT_INVALID_HOSTLOGKEY, "INVALID HostLogKey - %s",
     [](const Fields& f) { return std::string(f.hostlogkey); }},
    {"authcode", [](const Fields& f) { return IsAuthCode(f.authcode); },
     QEL_RESULT_INVALID_AUTHCODE, "INVALID AuthCode - %s",
     [](const Fields& f) { return std::string(f.authcode); }},
};

// Reversal "75": by the sale's order id (24 characters, no authorisation
// code needed), or by host log key as a "66".
const Rule kReversalChecks[] = {
    {"hostlogkey as order id",
     [](const Fields& f) { return !ReversesByOrderId(f) || IsReferenceText(f.hostlogkey); },
     QEL_RESULT_INVALID_ORDERID, "INVALID OrderID - %s",
     [](const Fields& f) { return std::string(f.hostlogkey); }},
    {"hostlogkey",
     [](const Fields& f) { return ReversesByOrderId(f) || IsHostLogKey(f.hostlogkey); },
     QEL_RESULT_INVALID_HOSTLOGKEY, "INVALID HostLogKey - %s",
     [](const Fields& f) { return std::string(f.hostlogkey); }},
    {"authcode", [](const Fields& f) { return ReversesByOrderId(f) || IsAuthCode(f.authcode); },
     QEL_RESULT_INVALID_AUTHCODE, "INVALID AuthCode - %s",
     [](const Fields& f) { return std::string(f.authcode); }},
};

// The tables of each transaction code; any other two-digit code passes
// without further checks (the exports never send one).
using CodeChecks = KindChecks<const Fields, const char*>;
const CodeChecks kChecksByCode[] = {
    {"54", {kCommonChecks, kSaleChecks}},
    {"75", {kCommonChecks, kReversalChecks}},
    {"66", {kCommonChecks, kHostLogKeyChecks}},
};
const CodeChecks kAnyOtherCode = {nullptr, {kCommonChecks}};

// What the frame is written from: the checked texts, or the fixed texts that
// stand in for them, and which optional fields are sent.
struct VFTSaleValues {
    const char* mid;
    const char* tid;
    const char* transSeqNo;
    const char* transactionCode;
    const char* vftcode;
    const char* ccno;
    const char* expdate;
    const char* cvc;
    const char* extField;
    const char* amount;
    const char* CurrencyCode;
    const char* instnumber;
    const char* orderid;
    const char* hostlogkey;
    const char* authcode;
    const char* koicode;
    bool sendsCVV2;
    bool sendsExtField;
    bool sendsOrderId;
    bool sendsHostLogKey;  // and the authorisation code
    bool sendsKOICode;
};

using F = MessageField<const VFTSaleValues>;
using V = VFTSaleValues;

bool SendsHostLogKey(const V& v) {
    return v.sendsHostLogKey;
}
// What each flag reports, in flag order.
constexpr F::Condition kSent[] = {
    [](const V& v) { return v.sendsExtField; },
    [](const V& v) { return v.sendsCVV2; },
    [](const V& v) { return v.sendsOrderId; },
    [](const V& v) { return v.sendsKOICode; },
};

// Offset 0: STX, "SS" and the length; then, in wire order. The flags say
// which optional fields follow: 1 the additional reference, 2 the CVV2, 3 the
// order id, 4 the KOI code; 5 to 8 stay "N". Longer texts are refused by the
// checks, but for the rows marked "cut": the currency (cut when copied), an
// additional reference of 25 characters, and the card fields of a
// transaction code other than "54", "75" and "66", which are not checked (the
// exports never send such a code).
constexpr F kLayout[] = {
    F::Marker("tag", "VFTO"),                              //  7
    F::Number("mid", 10, &V::mid),                         // 11
    F::Number("tid", 8, &V::tid),                          // 21
    F::Number("transSeqNo", 4, &V::transSeqNo),            // 29
    F::Number("transactionCode", 2, &V::transactionCode),  // 33
    F::Text("vftcode", 4, &V::vftcode),                    // 35: "XXXX" but for a sale
    F::Flags("flags", 8, kSent),                           // 39
    F::CutToWidth(F::Text("ccno", 27, &V::ccno)),          // 47
    F::Marker("separator", "="),                           // 74
    F::CutToWidth(F::Number("expdate", 4, &V::expdate)),   // 75
    F::Flagged(F::Number("cvc", 3, &V::cvc), 1, kSent),    // 79
    F::Flagged(F::CutToWidth(F::Text("extField", 24, &V::extField)), 0, kSent),
    F::CutToWidth(F::Number("amount", 12, &V::amount)),
    F::CutToWidth(F::Text("CurrencyCode", 2, &V::CurrencyCode)),
    F::Number("instnumber", 2, &V::instnumber),                 // "XX" but for a sale
    F::Flagged(F::Text("orderid", 24, &V::orderid), 2, kSent),  // or the one a "75" reverses
    F::When(F::Text("hostlogkey", 18, &V::hostlogkey), SendsHostLogKey),
    F::When(F::Text("authcode", 6, &V::authcode), SendsHostLogKey),
    F::Flagged(F::Number("koicode", 1, &V::koicode), 3, kSent),
};  // then ETX, LRC
static_assert(FieldOffset(kLayout, 6, kFramePayloadOffset) == 39 &&
                  FieldOffset(kLayout, 10, kFramePayloadOffset) == 79,
              "the VFT sale request's flags and its first optional field");

// The layout step: what stands in each field of the checked request's kind,
// and which optional fields it sends.
VFTSaleValues LaidOut(const Fields& f) {
    const bool sale = Is(f.transactionCode, "54");
    const bool byOrderId = ReversesByOrderId(f);
    const bool byHostLogKey =
        (Is(f.transactionCode, "75") && !byOrderId) || Is(f.transactionCode, "66");
    // The card fields of an earlier sale are not sent again.
    const bool earlierSale = byOrderId || byHostLogKey;
    // A "66" may carry an amount above 0; a "75" never does.
    const bool amountStays =
        !earlierSale || (Is(f.transactionCode, "66") && IsDigitsOfLength(f.amount, 1, 12) &&
                         TextToInt(f.amount) > 0);

    VFTSaleValues values{};
    values.mid = f.mid;
    values.tid = f.tid;
    values.transSeqNo = f.transSeqNo;
    values.transactionCode = f.transactionCode;
    values.vftcode = sale ? f.vftcode : "XXXX";
    values.ccno = earlierSale ? "0000000000000000" : f.ccno;
    values.expdate = earlierSale ? "0000" : f.expdate;
    values.cvc = f.cvc;
    values.extField = f.extField;
    values.amount = amountStays ? f.amount : "000000000000";
    values.CurrencyCode = earlierSale ? "XX" : f.CurrencyCode;
    values.instnumber = sale ? f.instnumber : "XX";
    values.orderid = sale ? f.orderid : f.hostlogkey;
    values.hostlogkey = f.hostlogkey;
    values.authcode = f.authcode;
    values.koicode = f.koicode;
    values.sendsCVV2 = sale && HasCVV2(f);
    values.sendsExtField = sale && HasExtField(f);
    values.sendsOrderId = sale || byOrderId;
    values.sendsHostLogKey = byHostLogKey;
    values.sendsKOICode = sale && HasKOICode(f);
    return values;
}

}  // namespace

CVFTSaleRequest::CVFTSaleRequest(const char* mid, const char* tid, const char* transSeqNo,
                                 const char* transactionCode, const char* ccno, const char* expdate,
                                 const char* cvc, const char* extField, const char* instnumber,
                                 const char* vftcode, const char* amount, const char* CurrencyCode,
                                 const char* orderid, const char* koicode, const char* hostlogkey,
                                 const char* authcode)
    : f(), failure() {
    CopyField(f.mid, mid);
    CopyField(f.tid, tid);
    CopyField(f.transSeqNo, transSeqNo);
    CopyField(f.transactionCode, transactionCode);
    CopyField(f.ccno, ccno);
    CopyField(f.expdate, expdate);
    CopyField(f.cvc, cvc);
    CopyField(f.extField, extField);
    CopyField(f.instnumber, instnumber);
    CopyField(f.vftcode, vftcode);
    CopyField(f.amount, amount);
    CopyField(f.CurrencyCode, CurrencyCode);
    CopyField(f.orderid, orderid);
    CopyField(f.koicode, koicode);
    CopyField(f.hostlogkey, hostlogkey);
    CopyField(f.authcode, authcode);
    const CodeChecks* checks =
        ChecksOfKind(kChecksByCode, static_cast<const char*>(f.transactionCode));
    failure = RunChecks<const Fields>(f, checks != nullptr ? *checks : kAnyOtherCode);
    if (failure.Failed()) SecureWipe(&f, sizeof f);
}

CVFTSaleRequest::~CVFTSaleRequest() {
    SecureWipe(&f, sizeof f);
}

int CVFTSaleRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    if (failure.Failed()) return 0;
    const VFTSaleValues values = LaidOut(f);
    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, values);
    return writer.Finish();
}

}  // namespace poscomm
