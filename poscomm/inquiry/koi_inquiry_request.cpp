// The KOI inquiry request.
#include "poscomm/inquiry/koi_inquiry_request.h"

#include <iterator>
#include <utility>

#include "poscomm/framing/frame_writer.h"
#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/util.h"

namespace poscomm {

// The KOI request gives the sequence number the terminal id's code (143) and
// the card number 181; the VFT requests keep codes of their own.
const CheckRule<CKOIInquiryRequest> CKOIInquiryRequest::kChecks[] = {
    {"mid", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.mid, 10); },
     QEL_RESULT_INVALID_MID, "INVALID Mid - %s",
     [](const CKOIInquiryRequest& m) { return std::string(m.mid); }},
    {"tid", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.tid, 8); },
     QEL_RESULT_INVALID_TID, "INVALID Tid - %s",
     [](const CKOIInquiryRequest& m) { return std::string(m.tid); }},
    {"transSeqNo", [](CKOIInquiryRequest& m) { return PadDigitsToWidth(m.transSeqNo, 4); },
     QEL_RESULT_INVALID_TID, "INVALID TransSeqNo - %s",
     [](const CKOIInquiryRequest& m) { return std::string(m.transSeqNo); }},
    {"ccno", [](CKOIInquiryRequest& m) { return IsDigitsOfLength(m.ccno, 16); },
     QEL_RESULT_INVALID_REQNO, "INVALID Card Number - %s",
     [](const CKOIInquiryRequest& m) { return MaskedCardNumber(m.ccno); }},
};

namespace {

// What the frame is written from: the checked texts.
struct KOIRequestValues {
    const char* mid;
    const char* tid;
    const char* transSeqNo;
    const char* ccno;
};

using F = WireField<KOIRequestValues>;
using V = KOIRequestValues;

// Offset 0: STX, "SS" and the length 0051; then:
constexpr F kLayout[] = {
    F::Marker("tag", "RERU"),                                //  7
    F::Number("mid", 10, &V::mid),                           // 11
    F::Number("tid", 8, &V::tid),                            // 21
    CutToWidth(F::Number("transSeqNo", 4, &V::transSeqNo)),  // 29: the library's own, cut to four
    F::Number("ccno", 16, &V::ccno),                         // 33
};                                                           // 49: ETX, LRC
static_assert(kFramePayloadOffset + LayoutWidth(kLayout) + 2 == 51, "the KOI request frame");

}  // namespace

CKOIInquiryRequest::CKOIInquiryRequest(const char* mid, const char* tid, const char* transSeqNo,
                                       const char* ccno)
    : mid(), tid(), transSeqNo(), ccno() {
    CopyBounded(this->mid, mid, sizeof this->mid - 1);
    CopyBounded(this->tid, tid, sizeof this->tid - 1);
    CopyBounded(this->transSeqNo, transSeqNo, sizeof this->transSeqNo - 1);
    CopyBounded(this->ccno, ccno, sizeof this->ccno - 1);
    Failure failure = RunChecks(*this, kChecks);
    if (failure.Failed()) {
        const CTARVIXReqException exception(std::move(failure));
        SecureWipe(this->ccno, sizeof this->ccno);
        throw exception;
    }
}

CKOIInquiryRequest::~CKOIInquiryRequest() {
    SecureWipe(ccno, sizeof ccno);
}

int CKOIInquiryRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    const KOIRequestValues values{mid, tid, transSeqNo, ccno};
    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, values);
    return writer.Finish();
}

}  // namespace poscomm
