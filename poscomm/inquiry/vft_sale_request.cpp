// The VFT sale, reversal and "66" request.
#include "poscomm/inquiry/vft_sale_request.h"

#include <cstring>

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
    {"mid", [](R& m) { return IsDigitsOfLength(m.f.mid, 10); }, 142, "INVALID Mid - %s",
     [](const R& m) { return std::string(m.f.mid); }},
    {"tid", [](R& m) { return IsDigitsOfLength(m.f.tid, 8); }, 143, "INVALID Tid - %s",
     [](const R& m) { return std::string(m.f.tid); }},
    {"transactionCode", [](R& m) { return IsDigitsOfLength(m.f.transactionCode, 2); }, 184,
     "INVALID Transaction Code - %s", [](const R& m) { return std::string(m.f.transactionCode); }},
    {"transSeqNo", [](R& m) { return PadDigitsToWidth(m.f.transSeqNo, 4); }, 181,
     "INVALID TransSeqNo - %s", [](const R& m) { return std::string(m.f.transSeqNo); }},
};

// Sale "54", in this order. The expiry-date text has no "INVALID " prefix.
const CheckRule<R> R::kSaleChecks[] = {
    {"vftcode", [](R& m) { return std::strlen(m.f.vftcode) == 4; }, 156,
     "INVALID VFT TranCode - %s", [](const R& m) { return std::string(m.f.vftcode); }},
    {"ccno", [](R& m) { return IsDigitsOfLength(m.f.ccno, 16); }, 131, "INVALID CardNo - %s",
     [](const R& m) { return MaskedCardNumber(m.f.ccno); }},
    {"expdate", [](R& m) { return IsDigitsOfLength(m.f.expdate, 4); }, 138, "ExpireDate - %s",
     [](const R& m) { return std::string(m.f.expdate); }},
    {"orderid",
     [](R& m) {
         if (std::strlen(m.f.orderid) != 24 || !IsReferenceText(m.f.orderid)) return false;
         m.f.orderidPresent = 1;
         m.f.flags[2] = 'Y';
         return true;
     },
     144, "INVALID OrderID - %s", [](const R& m) { return std::string(m.f.orderid); }},
    {"instnumber", [](R& m) { return CheckInstalmentCount(m.f.instnumber); }, 140,
     "INVALID Instalment Count - %s", [](const R& m) { return std::string(m.f.instnumber); }},
    {"amount",
     [](R& m) { return std::strlen(m.f.amount) <= 12 && PadDigitsToWidth(m.f.amount, 12); }, 137,
     "INVALID Amount - %s", [](const R& m) { return std::string(m.f.amount); }},
    {"CurrencyCode", [](R& m) { return Is(m.f.CurrencyCode, "TL") || Is(m.f.CurrencyCode, "YT"); },
     147, "INVALID Currency - %s", [](const R& m) { return std::string(m.f.CurrencyCode); }},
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
     0, nullptr, nullptr},  // never fails
    {"cvc",
     [](R& m) {
         if (m.f.cvc[0] == '\0' || Is(m.f.cvc, "XXX")) return true;  // no CVV2
         if (!IsDigitsOfLength(m.f.cvc, 3)) return false;
         m.f.cvcPresent = 1;
         m.f.flags[1] = 'Y';
         return true;
     },
     139, "INVALID CVV2 - %s", [](const R& m) { return MaskedSecret(m.f.cvc); }},
    {"koicode",
     [](R& m) {
         if (m.f.koicode[0] == '\0') return true;  // no KOI code
         const long value = TextToInt(m.f.koicode);
         if (std::strlen(m.f.koicode) > 1 || value < 1 || value > 9) return false;
         m.f.flags[3] = 'Y';
         return true;
     },
     157, "INVALID KOI Code - %s", [](const R& m) { return std::string(m.f.koicode); }},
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
     144, "INVALID OrderID - %s", [](const R& m) { return std::string(m.f.hostlogkey); }},
};

// Every "66", and "75" by host log key.
const CheckRule<R> R::kHostLogKeyChecks[] = {
    {"hostlogkey",
     [](R& m) {
         if (std::strlen(m.f.hostlogkey) != 18 || !IsAlnum(m.f.hostlogkey)) return false;
         m.f.hostlogkeyPresent = 1;
         return true;
     },
     132, "INVALID HostLogKey - %s", [](const R& m) { return std::string(m.f.hostlogkey); }},
    {"authcode",
     [](R& m) {
         if (std::strlen(m.f.authcode) != 6 || !IsAlnum(m.f.authcode)) return false;
         m.f.authcodePresent = 1;
         return true;
     },
     133, "INVALID AuthCode - %s", [](const R& m) { return std::string(m.f.authcode); }},
};

namespace {
bool IsSale(const R::Fields& f) {
    return Is(f.transactionCode, "54");
}
}  // namespace

// clang-format off
// Offset 0: STX, "SS" and the length; then, in wire order:
const WireField<R> R::kLayout[] = {
    //  name                width  kind             content, sent when
    {{"tag",             4,  FieldKind::Marker}, [](const R&) { return "VFTO"; }, nullptr},            //  7
    {{"mid",             10, FieldKind::Number}, [](const R& m) -> const char* { return m.f.mid; }, nullptr},  // 11
    {{"tid",             8,  FieldKind::Number}, [](const R& m) -> const char* { return m.f.tid; }, nullptr},  // 21
    {{"transSeqNo",      4,  FieldKind::Number},
     [](const R& m) -> const char* { return m.f.transSeqNo; }, nullptr},                                     // 29
    {{"transactionCode", 2,  FieldKind::Number},
     [](const R& m) -> const char* { return m.f.transactionCode; }, nullptr},                                // 33
    {{"vftcode",         4,  FieldKind::Text},   // "XXXX" but for a sale
     [](const R& m) -> const char* { return IsSale(m.f) ? m.f.vftcode : "XXXX"; }, nullptr},                // 35
    {{"flags",           8,  FieldKind::Text},   [](const R& m) -> const char* { return m.f.flags; }, nullptr},  // 39
    {{"ccno",            27, FieldKind::Text},   [](const R& m) -> const char* { return m.f.ccno; }, nullptr},   // 47
    {{"separator",       1,  FieldKind::Marker}, [](const R&) { return "="; }, nullptr},                           // 74
    {{"expdate",         4,  FieldKind::Number}, [](const R& m) -> const char* { return m.f.expdate; }, nullptr}, // 75
    {{"cvc",             3,  FieldKind::Number}, [](const R& m) -> const char* { return m.f.cvc; },
     [](const R& m) { return m.f.cvcPresent != 0; }},
    {{"extField",        24, FieldKind::Text},   [](const R& m) -> const char* { return m.f.extField; },
     [](const R& m) { return m.f.extFieldPresent != 0; }},
    {{"amount",          12, FieldKind::Number}, [](const R& m) -> const char* { return m.f.amount; }, nullptr},
    {{"CurrencyCode",    2,  FieldKind::Text},   [](const R& m) -> const char* { return m.f.CurrencyCode; }, nullptr},
    {{"instnumber",      2,  FieldKind::Text},   // "XX" but for a sale
     [](const R& m) -> const char* { return IsSale(m.f) ? m.f.instnumber : "XX"; }, nullptr},
    {{"orderid",         24, FieldKind::Text},   // a sale's order id, or the order id a "75" reverses
     [](const R& m) -> const char* { return IsSale(m.f) ? m.f.orderid : m.f.hostlogkey; },
     [](const R& m) { return m.f.orderidPresent != 0; }},
    {{"hostlogkey",      18, FieldKind::Text},   [](const R& m) -> const char* { return m.f.hostlogkey; },
     [](const R& m) { return m.f.hostlogkeyPresent != 0; }},
    {{"authcode",        6,  FieldKind::Text},   [](const R& m) -> const char* { return m.f.authcode; },
     [](const R& m) { return m.f.authcodePresent != 0; }},
    {{"koicode",         1,  FieldKind::Number}, [](const R& m) -> const char* { return m.f.koicode; },
     [](const R& m) { return m.f.flags[3] == 'Y'; }},
};  // then ETX, LRC
// clang-format on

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
    if (Build() == 0) {
        const CTARVIXReqException failure(GetErrorCode(), GetErrorText());
        Wipe();
        throw failure;
    }
}

CVFTSaleRequest::~CVFTSaleRequest() {
    Wipe();
}

void CVFTSaleRequest::Wipe() {
    SecureWipe(&f, sizeof f);
    SecureWipe(data, sizeof data);
}

int CVFTSaleRequest::Build() {
    errorCode = RunChecks(*this, kCommonChecks, &errorText);
    if (errorCode != 0) return 0;

    const bool sale = IsSale(f);
    const bool reversal = Is(f.transactionCode, "75");
    if (sale) {
        errorCode = RunChecks(*this, kSaleChecks, &errorText);
        if (errorCode != 0) return 0;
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
        errorCode = byOrderId ? RunChecks(*this, kOrderReferenceChecks, &errorText)
                              : RunChecks(*this, kHostLogKeyChecks, &errorText);
        if (errorCode != 0) return 0;
    }

    PadRight(f.ccno, 27, ' ');
    PadLeft(f.amount, 12, '0');
    if (AddFields(*this, *this, kLayout) == 0) return 0;
    if (AddMessageLength() == 0 || AddFraming() == 0) return 0;
    return GetLength();
}

}  // namespace poscomm
