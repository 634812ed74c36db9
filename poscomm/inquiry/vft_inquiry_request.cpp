// The VFT inquiry request.
//
//   offset  width  field
//   0       7      STX, "SS", frame length (0069)
//   7       4      "VFTS"
//   11      10     mid
//   21      8      tid
//   29      4      transSeqNo
//   33      16     ccno
//   49      2      instnumber, at least 02
//   51      4      vftcode
//   55      12     amount, zero-padded on the left
//   67      2      ETX, LRC
#include "poscomm/inquiry/vft_inquiry_request.h"

#include <cstring>

#include "poscomm/inquiry/field_checks.h"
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

struct InquiryRule {
    const char* name;
    bool (*accept)(InquiryInputs&);
    int code;
};

bool HasLength(const char* text, size_t count) {
    return text != nullptr && std::strlen(text) == count;
}

// Checks in the order they run; the first failure throws its code.
const InquiryRule kChecks[] = {
    {"mid", [](InquiryInputs& in) { return IsDigitsOfLength(in.mid, 10); }, 142},
    {"tid", [](InquiryInputs& in) { return IsDigitsOfLength(in.tid, 8); }, 143},
    {"transSeqNo", [](InquiryInputs& in) { return PadDigitsToWidth(in.transSeqNo, 4); }, 181},
    {"ccno", [](InquiryInputs& in) { return IsDigitsOfLength(in.ccno, 16); }, 131},
    {"instnumber", [](InquiryInputs& in) { return CheckInstalmentCount(in.instnumber); }, 140},
    {"vftcode", [](InquiryInputs& in) { return HasLength(in.vftcode, 4); }, 156},
    // Copied into its field first; one longer than the field is refused
    // without being copied.
    {"amount",
     [](InquiryInputs& in) {
         if (in.amountGiven == nullptr || std::strlen(in.amountGiven) > 15) return false;
         CopyBounded(in.amount, in.amountGiven, 15);
         return std::strlen(in.amount) <= 12 && PadDigitsToWidth(in.amount, 12);
     },
     137},
};

}  // namespace

CVFTInquiryRequest::CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo,
                                       const char* ccno, char* instnumber, const char* vftcode,
                                       const char* amount)
    : amount() {
    InquiryInputs in{mid, tid, transSeqNo, ccno, instnumber, vftcode, amount, this->amount};
    for (const InquiryRule& rule : kChecks) {
        if (!rule.accept(in)) {
            SecureWipe(this->amount, sizeof this->amount);
            throw rule.code;
        }
    }

    Append("SS0000VFTS");
    for (const char* field :
         {mid, tid, static_cast<const char*>(transSeqNo), ccno,
          static_cast<const char*>(instnumber), vftcode, static_cast<const char*>(this->amount)}) {
        Append(field);
    }
    Finalize();
}

CVFTInquiryRequest::~CVFTInquiryRequest() {
    SecureWipe(amount, sizeof amount);
}

}  // namespace poscomm
