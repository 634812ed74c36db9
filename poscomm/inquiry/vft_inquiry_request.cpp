// The VFT inquiry request.
#include "poscomm/inquiry/vft_inquiry_request.h"

#include <cstring>
#include <iterator>

#include "poscomm/framing/frame_writer.h"
#include "poscomm/inquiry/field_checks.h"
#include "poscomm/util/check_rule.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

struct InquiryInputs {
    const char* mid;
    const char* tid;
    const char* transSeqNo;
    const char* ccno;
    const char* instnumber;
    const char* vftcode;
    const char* amount;
};

bool HasLength(const char* text, size_t count) {
    return text != nullptr && std::strlen(text) == count;
}

// Checks in the order they run; the first failure gives its code. The
// inquiry's failures have no texts: its export gives none.
constexpr CheckRule<const InquiryInputs> kChecks[] = {
    {"mid", [](const InquiryInputs& in) { return IsDigitsOfLength(in.mid, 10); },
     QEL_RESULT_INVALID_MID, nullptr, nullptr},
    {"tid", [](const InquiryInputs& in) { return IsDigitsOfLength(in.tid, 8); },
     QEL_RESULT_INVALID_TID, nullptr, nullptr},
    {"transSeqNo", [](const InquiryInputs& in) { return IsDigitsOfLength(in.transSeqNo, 1, 4); },
     QEL_RESULT_INVALID_REQNO, nullptr, nullptr},
    {"ccno", [](const InquiryInputs& in) { return IsDigitsOfLength(in.ccno, 16); },
     QEL_RESULT_INVALID_CCNO, nullptr, nullptr},
    {"instnumber", [](const InquiryInputs& in) { return IsDigitsOfLength(in.instnumber, 1, 2); },
     QEL_RESULT_INVALID_INSTNUMBER, nullptr, nullptr},
    {"instnumber of at least 2",
     [](const InquiryInputs& in) { return IsInstalmentCount(in.instnumber); },
     QEL_RESULT_INVALID_INSTNUMBER, nullptr, nullptr},
    {"vftcode", [](const InquiryInputs& in) { return HasLength(in.vftcode, 4); },
     QEL_RESULT_INVALID_VFTCODE, nullptr, nullptr},
    {"amount", [](const InquiryInputs& in) { return IsDigitsOfLength(in.amount, 1, 12); },
     QEL_RESULT_INVALID_AMOUNT, nullptr, nullptr},
};
// The caller's sequence number and instalment count go back zero-padded to
// their widths once their rule has held, whatever a later rule says: the flow
// passes the count on to the caller's InstNumber.
constexpr std::size_t kTransSeqNoRule = 2;
constexpr std::size_t kInstalmentCountRule = 4;

constexpr bool Named(const char* name, const char* expected) {
    while (*name != '\0' && *name == *expected) ++name, ++expected;
    return *name == *expected;
}
static_assert(Named(kChecks[kTransSeqNoRule].name, "transSeqNo") &&
                  Named(kChecks[kInstalmentCountRule].name, "instnumber"),
              "the rules whose texts go back padded");

// Every text is as wide as its field once the checks have passed.
using F = MessageField<const CVFTInquiryRequest::Texts>;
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
    F::Number("amount", 12, &V::amount),         // 55, zero-padded
};                                               // 67: ETX, LRC
static_assert(kFramePayloadOffset + LayoutWidth(kLayout) + 2 == 69, "the VFT inquiry frame");

}  // namespace

CVFTInquiryRequest::CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo,
                                       const char* ccno, char* instnumber, const char* vftcode,
                                       const char* amount)
    : texts{mid, tid, transSeqNo, ccno, instnumber, vftcode, amount}, failure() {
    const InquiryInputs in{mid, tid, transSeqNo, ccno, instnumber, vftcode, amount};
    const std::size_t held = RulesHeld<const InquiryInputs>(in, kChecks, std::size(kChecks));
    if (held > kTransSeqNoRule) PadLeft(transSeqNo, 4, '0');
    if (held > kInstalmentCountRule) PadLeft(instnumber, 2, '0');
    failure = FailureOf<const InquiryInputs>(in, kChecks, std::size(kChecks), held);
}

CVFTInquiryRequest::~CVFTInquiryRequest() = default;

int CVFTInquiryRequest::WriteFrame(unsigned char* buffer, int capacity) const {
    if (failure.Failed()) return 0;
    FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
    writer.Put(kLayout, texts);
    return writer.Finish();
}

}  // namespace poscomm
