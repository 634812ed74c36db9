// The KOI inquiry request.
#include "poscomm/inquiry/koi_inquiry_request.h"

#include "poscomm/framing/frame_writer.h"
#include "poscomm/util/check_rule.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

using Fields = CKOIInquiryRequest::Fields;

// The KOI request gives the sequence number the terminal id's code (143) and
// the card number 181; the VFT requests keep codes of their own.
const CheckRule<const Fields> kChecks[] = {
    {"mid", [](const Fields& f) { return IsDigitsOfLength(f.mid, 10); }, QEL_RESULT_INVALID_MID,
     "INVALID Mid - %s", [](const Fields& f) { return std::string(f.mid); }},
    {"tid", [](const Fields& f) { return IsDigitsOfLength(f.tid, 8); }, QEL_RESULT_INVALID_TID,
     "INVALID Tid - %s", [](const Fields& f) { return std::string(f.tid); }},
    {"transSeqNo", [](const Fields& f) { return IsDigitsOfLength(f.transSeqNo, 1, 4); },
     QEL_RESULT_INVALID_TID, "INVALID TransSeqNo - %s",
     [](const Fields& f) { return std::string(f.transSeqNo); }},
    {"ccno", [](const Fields& f) { return IsDigitsOfLength(f.ccno, 16); }, QEL_RESULT_INVALID_REQNO,
     "INVALID Card Number - %s", [](const Fields& f) { return MaskedCardNumber(f.ccno); }},
};

// What the frame is written from: the checked texts.
struct KOIRequestValues {
    // Borrowed pointers into the request's own arrays, valid only while the request lives;
    // WriteFrame fills them for one call.
    const char* mid;
    const char* tid;
    const char* transSeqNo;
    const char* ccno;
};

using F = MessageField<const KOIRequestValues>;
using V = KOIRequestValues;

// Offset 0: STX, "SS" and the length 0051; then:
constexpr F kLayout[] = {
    F::Marker("tag", "RERU"),       //  7
    F::Number("mid", 10, &V::mid),  // 11
    F::Number("tid", 8, &V::tid),   // 21
    F::CutToWidth(
        F::Number("transSeqNo", 4, &V::transSeqNo)),  // 29: the library's own, cut to four
    F::Number("ccno", 16, &V::ccno),                  // 33
};                                                    // 49: ETX, LRC
// 7 bytes of header, 42 of fields (4 + 10 + 8 + 4 + 16) and 2 for ETX and LRC.
static_assert(kFramePayloadOffset + LayoutWidth(kLayout) + 2 == 51, "the KOI request frame");

}  // namespace

CKOIInquiryRequest::CKOIInquiryRequest(const char* mid, const char* tid, const char* transSeqNo,
                                       const char* ccno)
    : f(), failure() {
    CopyBounded(f.mid, mid, sizeof f.mid - 1);
    CopyBounded(f.tid, tid, sizeof f.tid - 1);
    CopyBounded(f.transSeqNo, transSeqNo, sizeof f.transSeqNo - 1);
    CopyBounded(f.ccno, ccno, sizeof f.ccno - 1);
    failure = RunChecks<const Fields>(f, kChecks);
    if (failure.Failed()) {
        SecureWipe(f.ccno, sizeof f.ccno);
        return;
    }
    // The sequence number as it is sent, and echoed.
    PadLeft(f.transSeqNo, sizeof f.transSeqNo - 1, '0');
}

CKOIInquiryRequest::~CKOIInquiryRequest() {
    SecureWipe(f.ccno, sizeof f.ccno);
}

int CKOIInquiryRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    if (failure.Failed()) return 0;
    const KOIRequestValues values{f.mid, f.tid, f.transSeqNo, f.ccno};
    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, values);
    return writer.Finish();
}

}  // namespace poscomm
