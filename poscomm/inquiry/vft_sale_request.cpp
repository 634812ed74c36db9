// The VFT sale, reversal and "66" request.
#include "poscomm/inquiry/vft_sale_request.h"

#include <cstring>
#include <utility>

#include "poscomm/framing/frame_writer.h"
#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

bool Is(const char* text, const char* value) {
    return std::strcmp(text, value) == 0;
}

// Copies a caller's text into a field of `width` characters, cut there.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyBounded(field, text, N - 1);
}

}  // namespace

using R = CVFTSaleRequest;

// Every transaction code, in this order.
const CheckRule<R> R::kCommonChecks[] = {
    {"mid", [](R& m) { return IsDigitsOfLength(m.f.mid, 10); }, QEL_RESULT_INVALID_MID,
     "INVALID Mid - %s", [](const R& m) { return std::string(m.f.mid); }},
    {"tid", [](R& m) { return IsDigitsOfLength(m.f.tid, 8); }, QEL_RESULT_INVALID_TID,
     "INVALID Tid - %s", [](const R& m) { return std::string(m.f.tid); }},
    {"transactionCode", [](R& m) { return IsDigitsOfLength(m.f.transactionCode, 2); },
     QEL_RESULT_INVALID_TRANCODE, "INVALID Transaction Code - %s",
     [](const R& m) { return std::string(m.f.transactionCode); }},
    {"transSeqNo", [](R& m) { return PadDigitsToWidth(m.f.transSeqNo, 4); },
     QEL_RESULT_INVALID_REQNO, "INVALID TransSeqNo - %s",
     [](const R& m) { return std::string(m.f.transSeqNo); }},
};

// Sale "54", in this order. The expiry-date text has no "INVALID " prefix.
const CheckRule<R> R::kSaleChecks[] = {
    {"vftcode", [](R& m) { return std::strlen(m.f.vftcode) == 4; }, QEL_RESULT_INVALID_VFTCODE,
     "INVALID VFT TranCode - %s", [](const R& m) { return std::string(m.f.vftcode); }},
    {"ccno", [](R& m) { return IsDigitsOfLength(m.f.ccno, 16); }, QEL_RESULT_INVALID_CCNO,
     "INVALID CardNo - %s", [](const R& m) { return MaskedCardNumber(m.f.ccno); }},
    {"expdate", [](R& m) { return IsDigitsOfLength(m.f.expdate, 4); }, QEL_RESULT_INVALID_EXPDATE,
     "ExpireDate - %s", [](const R& m) { return std::string(m.f.expdate); }},
    {"orderid",
     [](R& m) {
         if (std::strlen(m.f.orderid) != 24 || !IsReferenceText(m.f.orderid)) return false;
         m.f.orderidPresent = 1;
         m.f.flags[2] = 'Y';
         return true;
     },
     QEL_RESULT_INVALID_ORDERID, "INVALID OrderID - %s",
     [](const R& m) { return std::string(m.f.orderid); }},
    {"instnumber", [](R& m) { return CheckInstalmentCount(m.f.instnumber); },
     QEL_RESULT_INVALID_INSTNUMBER, "INVALID Instalment Count - %s",
     [](const R& m) { return std::string(m.f.instnumber); }},
    {"amount",
     [](R& m) { return std::strlen(m.f.amount) <= 12 && PadDigitsToWidth(m.f.amount, 12); },
     QEL_RESULT_INVALID_AMOUNT, "INVALID Amount - %s",
     [](const R& m) { return std::string(m.f.amount); }},
    {"CurrencyCode", [](R& m) { return Is(m.f.CurrencyCode, "TL") || Is(m.f.CurrencyCode, "YT"); },
     QEL_RESULT_INVALID_CURRENCY, "INVALID Currency - %s",
     [](const R& m) { return std::string(m.f.CurrencyCode); }},
    {"extField",
     [](R& m) {
         if (m.f.extField[0] == '\0') {
             std::memset(m.f.extField, ' ', 24);  // not sent
         } else {
             PadRight(m.f.extField, 24, ' ');
             m.f.extFieldPresent = 1;
             m.f.flags[0] = 'Y';
         }
         return true;
     },
     QEL_RESULT_NOTHING_DONE, nullptr, nullptr},  // never fails
    {"cvc",
     [](R& m) {
         if (m.f.cvc[0] == '\0' || Is(m.f.cvc, "XXX")) return true;  // no CVV2
         if (!IsDigitsOfLength(m.f.cvc, 3)) return false;
         m.f.cvcPresent = 1;
         m.f.flags[1] = 'Y';
         return true;
     },
     QEL_RESULT_INVALID_CVC, "INVALID CVV2 - %s", [](const R& m) { return MaskedSecret(m.f.cvc); }},
    {"koicode",
     [](R& m) {
         if (m.f.koicode[0] == '\0') return true;  // no KOI code
         const long value = TextToInt(m.f.koicode);
         if (std::strlen(m.f.koicode) > 1 || value < 1 || value > 9) return false;
         m.f.flags[3] = 'Y';
         return true;
     },
     QEL_RESULT_INVALID_KOICODE, "INVALID KOI Code - %s",
     [](const R& m) { return std::string(m.f.koicode); }},
};

// Reversal "75" of a sale named by its 24-character order id: the card
// fields are blanked and no authorisation code is needed.
const CheckRule<R> R::kOrderReferenceChecks[] = {
    {"hostlogkey",
     [](R& m) {
         if (!IsReferenceText(m.f.hostlogkey)) return false;
         m.f.orderidPresent = 1;
         m.f.flags[2] = 'Y';
         return true;
     },
     QEL_RESULT_INVALID_ORDERID, "INVALID OrderID - %s",
     [](const R& m) { return std::string(m.f.hostlogkey); }},
};

// Every "66", and "75" by host log key.
const CheckRule<R> R::kHostLogKeyChecks[] = {
    {"hostlogkey",
     [](R& m) {
         if (std::strlen(m.f.hostlogkey) != 18 || !IsAlnum(m.f.hostlogkey)) return false;
         m.f.hostlogkeyPresent = 1;
         return true;
     },
     QEL_RESULT_INVALID_HOSTLOGKEY, "INVALID HostLogKey - %s",
     [](const R& m) { return std::string(m.f.hostlogkey); }},
    {"authcode",
     [](R& m) {
         if (std::strlen(m.f.authcode) != 6 || !IsAlnum(m.f.authcode)) return false;
         m.f.authcodePresent = 1;
         return true;
     },
     QEL_RESULT_INVALID_AUTHCODE, "INVALID AuthCode - %s",
     [](const R& m) { return std::string(m.f.authcode); }},
};

namespace {
bool IsSale(const R::Fields& f) {
    return Is(f.transactionCode, "54");
}
}  // namespace

namespace {

// What the frame is written from: the checked texts, or the fixed texts that
// stand in for them; null where a field is not sent.
struct VFTSaleValues {
    const char* mid;
    const char* tid;
    const char* transSeqNo;
    const char* transactionCode;
    const char* vftcode;
    const char* flags;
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
};

using F = WireField<VFTSaleValues>;
using V = VFTSaleValues;

// Offset 0: STX, "SS" and the length; then, in wire order. Longer texts are
// refused by the checks, but for the rows marked "cut": the currency (cut
// when copied), an additional reference of 25 characters, and the card
// fields of a transaction code other than "54", "75" and "66", which are not
// checked (the exports never send such a code).
constexpr F kLayout[] = {
    F::Marker("tag", "VFTO"),                                     //  7
    F::Number("mid", 10, &V::mid),                                // 11
    F::Number("tid", 8, &V::tid),                                 // 21
    F::Number("transSeqNo", 4, &V::transSeqNo),                   // 29
    F::Number("transactionCode", 2, &V::transactionCode),         // 33
    F::Text("vftcode", 4, &V::vftcode),                           // 35: "XXXX" but for a sale
    F::Text("flags", 8, &V::flags),                               // 39
    CutToWidth(F::Text("ccno", 27, &V::ccno)),                    // 47
    F::Marker("separator", "="),                                  // 74
    CutToWidth(F::Number("expdate", 4, &V::expdate)),             // 75
    Optional(F::Number("cvc", 3, &V::cvc)),                       // 79, when flagged
    Optional(CutToWidth(F::Text("extField", 24, &V::extField))),  // when flagged
    CutToWidth(F::Number("amount", 12, &V::amount)),
    CutToWidth(F::Text("CurrencyCode", 2, &V::CurrencyCode)),
    F::Text("instnumber", 2, &V::instnumber),       // "XX" but for a sale
    Optional(F::Text("orderid", 24, &V::orderid)),  // a sale's order id, or the one a "75" reverses
    Optional(F::Text("hostlogkey", 18, &V::hostlogkey)),
    Optional(F::Text("authcode", 6, &V::authcode)),
    Optional(F::Number("koicode", 1, &V::koicode)),  // when flagged
};                                                   // then ETX, LRC

}  // namespace

CVFTSaleRequest::CVFTSaleRequest(const char* mid, const char* tid, const char* transSeqNo,
                                 const char* transactionCode, const char* ccno, const char* expdate,
                                 const char* cvc, const char* extField, const char* instnumber,
                                 const char* vftcode, const char* amount, const char* CurrencyCode,
                                 const char* orderid, const char* koicode, const char* hostlogkey,
                                 const char* authcode)
    : f() {
    std::memcpy(f.flags, "NNNNNNNN", 8);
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
    Failure failure = Check();
    if (failure.Failed()) {
        const CTARVIXReqException exception(std::move(failure));
        Wipe();
        throw exception;
    }
}

CVFTSaleRequest::~CVFTSaleRequest() {
    Wipe();
}

void CVFTSaleRequest::Wipe() {
    SecureWipe(&f, sizeof f);
}

Failure CVFTSaleRequest::Check() {
    Failure failure = RunChecks(*this, kCommonChecks);
    if (failure.Failed()) return failure;

    const bool sale = IsSale(f);
    const bool reversal = Is(f.transactionCode, "75");
    if (sale) {
        failure = RunChecks(*this, kSaleChecks);
        if (failure.Failed()) return failure;
    } else if (reversal || Is(f.transactionCode, "66")) {
        // The card fields of the earlier sale are not sent again.
        std::strcpy(f.ccno, "0000000000000000");
        std::strcpy(f.expdate, "0000");
        std::strcpy(f.CurrencyCode, "XX");
        const bool amountStays = !reversal && std::strlen(f.amount) <= 12 && IsDigits(f.amount) &&
                                 TextToInt(f.amount) > 0;
        if (amountStays) {
            PadLeft(f.amount, 12, '0');
        } else {
            std::strcpy(f.amount, "000000000000");
        }
        const bool byOrderId = reversal && std::strlen(f.hostlogkey) == 24;
        failure = byOrderId ? RunChecks(*this, kOrderReferenceChecks)
                            : RunChecks(*this, kHostLogKeyChecks);
        if (failure.Failed()) return failure;
    }

    PadRight(f.ccno, 27, ' ');
    PadLeft(f.amount, 12, '0');
    return failure;
}

int CVFTSaleRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    const bool sale = IsSale(f);
    VFTSaleValues values{};
    values.mid = f.mid;
    values.tid = f.tid;
    values.transSeqNo = f.transSeqNo;
    values.transactionCode = f.transactionCode;
    values.vftcode = sale ? f.vftcode : "XXXX";
    values.flags = f.flags;
    values.ccno = f.ccno;
    values.expdate = f.expdate;
    values.cvc = f.cvcPresent != 0 ? f.cvc : nullptr;
    values.extField = f.extFieldPresent != 0 ? f.extField : nullptr;
    values.amount = f.amount;
    values.CurrencyCode = f.CurrencyCode;
    values.instnumber = sale ? f.instnumber : "XX";
    values.orderid = f.orderidPresent == 0 ? nullptr : sale ? f.orderid : f.hostlogkey;
    values.hostlogkey = f.hostlogkeyPresent != 0 ? f.hostlogkey : nullptr;
    values.authcode = f.authcodePresent != 0 ? f.authcode : nullptr;
    values.koicode = f.flags[3] == 'Y' ? f.koicode : nullptr;

    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, values);
    return writer.Finish();
}

}  // namespace poscomm
