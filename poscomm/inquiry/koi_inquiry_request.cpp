// The KOI inquiry request.
#include "poscomm/inquiry/koi_inquiry_request.h"

#include <iterator>

#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/util.h"

namespace poscomm {

// The KOI request gives the sequence number the terminal id's code (143) and
// the card number 181; the VFT requests keep codes of their own.
const CheckRule<CKOIInquiryRequest> CKOIInquiryRequest::kChecks[] = {
    {"mid", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.mid, 10); }, 142,
     "INVALID Mid - %s", [](const CKOIInquiryRequest& m) { return std::string(m.mid); }},
    {"tid", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.tid, 8); }, 143,
     "INVALID Tid - %s", [](const CKOIInquiryRequest& m) { return std::string(m.tid); }},
    {"transSeqNo", [](CKOIInquiryRequest& m) { return PadDigitsToWidth(m.transSeqNo, 4); }, 143,
     "INVALID TransSeqNo - %s",
     [](const CKOIInquiryRequest& m) { return std::string(m.transSeqNo); }},
    {"ccno", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.ccno, 16); }, 181,
     "INVALID Card Number - %s",
     [](const CKOIInquiryRequest& m) { return MaskedCardNumber(m.ccno); }},
};

using M = CKOIInquiryRequest;

// clang-format off
// Offset 0: STX, "SS" and the length 0051; then:
const WireField<M> M::kLayout[] = {
    //  name          width  kind                offset
    {{"tag",          4,  FieldKind::Marker}, [](const M&) { return "RERU"; }, nullptr},           //  7
    {{"mid",          10, FieldKind::Number}, [](const M& m) -> const char* { return m.mid; }, nullptr},         // 11
    {{"tid",          8,  FieldKind::Number}, [](const M& m) -> const char* { return m.tid; }, nullptr},         // 21
    {{"transSeqNo",   4,  FieldKind::Number}, [](const M& m) -> const char* { return m.transSeqNo; }, nullptr},  // 29
    {{"ccno",         16, FieldKind::Number}, [](const M& m) -> const char* { return m.ccno; }, nullptr},        // 33
};  // 49: ETX, LRC
// clang-format on

CKOIInquiryRequest::CKOIInquiryRequest(const char* mid, const char* tid, const char* transSeqNo,
                                       const char* ccno)
    : mid(), tid(), transSeqNo(), ccno() {
    CopyBounded(this->mid, mid, sizeof this->mid - 1);
    CopyBounded(this->tid, tid, sizeof this->tid - 1);
    CopyBounded(this->transSeqNo, transSeqNo, sizeof this->transSeqNo - 1);
    CopyBounded(this->ccno, ccno, sizeof this->ccno - 1);
    if (Build() == 0) {
        const CTARVIXReqException failure(GetErrorCode(), GetErrorText());
        SecureWipe(this->ccno, sizeof this->ccno);
        SecureWipe(data, sizeof data);
        throw failure;
    }
}

CKOIInquiryRequest::~CKOIInquiryRequest() {
    SecureWipe(ccno, sizeof ccno);
    SecureWipe(data, sizeof data);
}

int CKOIInquiryRequest::Build() {
    errorCode = RunChecks(*this, kChecks, &errorText);
    if (errorCode != 0) return 0;
    if (AddFields(*this, *this, kLayout) == 0) return 0;
    if (AddMessageLength() == 0 || AddFraming() == 0) return 0;
    return GetLength();
}

}  // namespace poscomm
