// The VFT inquiry request.
#include "poscomm/inquiry/vft_inquiry_request.h"

#include <cstring>

#include "poscomm/framing/frame_writer.h"
#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/check_rule.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

struct InquiryInputs {
    const char* mid;
    const char* tid;
    char* transSeqNo;
    const char* ccno;
    char* instnumber;
    const char* vftcode;
    const char* amountGiven;
    char* amount;  // the request's own 16-byte field
};

bool HasLength(const char* text, size_t count) {
    return text != nullptr && std::strlen(text) == count;
}

// Checks in the order they run; the first failure gives its code. The
// inquiry's failures have no texts: its export gives none.
const CheckRule<InquiryInputs> kChecks[] = {
    {"mid", [](InquiryInputs& in) { return IsDigitsOfLength(in.mid, 10); }, QEL_RESULT_INVALID_MID,
     nullptr, nullptr},
    {"tid", [](InquiryInputs& in) { return IsDigitsOfLength(in.tid, 8); }, QEL_RESULT_INVALID_TID,
     nullptr, nullptr},
    {"transSeqNo", [](InquiryInputs& in) { return PadDigitsToWidth(in.transSeqNo, 4); },
     QEL_RESULT_INVALID_REQNO, nullptr, nullptr},
    {"ccno", [](InquiryInputs& in) { return IsDigitsOfLength(in.ccno, 16); },
     QEL_RESULT_INVALID_CCNO, nullptr, nullptr},
    {"instnumber", [](InquiryInputs& in) { return CheckInstalmentCount(in.instnumber); },
     QEL_RESULT_INVALID_INSTNUMBER, nullptr, nullptr},
    {"vftcode", [](InquiryInputs& in) { return HasLength(in.vftcode, 4); },
     QEL_RESULT_INVALID_VFTCODE, nullptr, nullptr},
    // Copied into its field first; one longer than the field is refused
    // without being copied.
    {"amount",
     [](InquiryInputs& in) {
         if (in.amountGiven == nullptr || std::strlen(in.amountGiven) > 15) return false;
         CopyBounded(in.amount, in.amountGiven, 15);
         return std::strlen(in.amount) <= 12 && PadDigitsToWidth(in.amount, 12);
     },
     QEL_RESULT_INVALID_AMOUNT, nullptr, nullptr},
};

// Every text is as wide as its field once the checks have passed.
using F = WireField<CVFTInquiryRequest::Texts>;
using V = CVFTInquiryRequest::Texts;

// Offset 0: STX, "SS" and the length 0069; then, in wire order:
constexpr F kLayout[] = {
    F::Marker("tag", "VFTS"),                    //  7
    F::Number("mid", 10, &V::mid),               // 11
    F::Number("tid", 8, &V::tid),                // 21
    F::Number("transSeqNo", 4, &V::transSeqNo),  // 29
    F::Number("ccno", 16, &V::ccno),             // 33
    F::Number("instnumber", 2, &V::instnumber),  // 49, at least 02
    F::Text("vftcode", 4, &V::vftcode),          // 51
    F::Number("amount", 12, &V::amount),         // 55
};                                               // 67: ETX, LRC
static_assert(kFramePayloadOffset + LayoutWidth(kLayout) + 2 == 69, "the VFT inquiry frame");

}  // namespace

CVFTInquiryRequest::CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo,
                                       const char* ccno, char* instnumber, const char* vftcode,
                                       const char* amount)
    : texts{mid, tid, transSeqNo, ccno, instnumber, vftcode, this->amount}, amount(), failure() {
    InquiryInputs in{mid, tid, transSeqNo, ccno, instnumber, vftcode, amount, this->amount};
    failure = RunChecks(in, kChecks);
    if (failure.Failed()) SecureWipe(this->amount, sizeof this->amount);
}

CVFTInquiryRequest::~CVFTInquiryRequest() {
    SecureWipe(amount, sizeof amount);
}

int CVFTInquiryRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    if (failure.Failed()) return 0;
    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, texts);
    return writer.Finish();
}

}  // namespace poscomm
