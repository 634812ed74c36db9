// The VFT inquiry request.
#include "poscomm/inquiry/vft_inquiry_request.h"

#include <cstring>

#include "poscomm/framing/field_layout.h"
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
    {"mid", [](InquiryInputs& in) { return IsDigitsOfLength(in.mid, 10); }, 142, nullptr, nullptr},
    {"tid", [](InquiryInputs& in) { return IsDigitsOfLength(in.tid, 8); }, 143, nullptr, nullptr},
    {"transSeqNo", [](InquiryInputs& in) { return PadDigitsToWidth(in.transSeqNo, 4); }, 181,
     nullptr, nullptr},
    {"ccno", [](InquiryInputs& in) { return IsDigitsOfLength(in.ccno, 16); }, 131, nullptr,
     nullptr},
    {"instnumber", [](InquiryInputs& in) { return CheckInstalmentCount(in.instnumber); }, 140,
     nullptr, nullptr},
    {"vftcode", [](InquiryInputs& in) { return HasLength(in.vftcode, 4); }, 156, nullptr, nullptr},
    // Copied into its field first; one longer than the field is refused
    // without being copied.
    {"amount",
     [](InquiryInputs& in) {
         if (in.amountGiven == nullptr || std::strlen(in.amountGiven) > 15) return false;
         CopyBounded(in.amount, in.amountGiven, 15);
         return std::strlen(in.amount) <= 12 && PadDigitsToWidth(in.amount, 12);
     },
     137, nullptr, nullptr},
};

// One field of the frame and where its text comes from; every text has its
// field's width once the checks have passed, so the fields are joined as
// they are.
struct InquiryField {
    FieldLayout layout;
    const char* (*text)(const InquiryInputs&);
};

using In = InquiryInputs;

// clang-format off
// Offset 0: STX; then, in wire order:
const InquiryField kLayout[] = {
    //  name          width  kind                  text                                                       offset
    {{"header",       6,  FieldKind::Marker}, [](const In&) { return "SS0000"; }},                  //  1, length by Finalize
    {{"tag",          4,  FieldKind::Marker}, [](const In&) { return "VFTS"; }},                    //  7
    {{"mid",          10, FieldKind::Number}, [](const In& in) { return in.mid; }},                 // 11
    {{"tid",          8,  FieldKind::Number}, [](const In& in) { return in.tid; }},                 // 21
    {{"transSeqNo",   4,  FieldKind::Number}, [](const In& in) -> const char* { return in.transSeqNo; }},  // 29
    {{"ccno",         16, FieldKind::Number}, [](const In& in) { return in.ccno; }},                // 33
    {{"instnumber",   2,  FieldKind::Number}, [](const In& in) -> const char* { return in.instnumber; }},  // 49, at least 02
    {{"vftcode",      4,  FieldKind::Bytes},  [](const In& in) { return in.vftcode; }},             // 51
    {{"amount",       12, FieldKind::Number}, [](const In& in) -> const char* { return in.amount; }},      // 55
};  // 67: ETX, LRC (69 bytes)
// clang-format on

}  // namespace

CVFTInquiryRequest::CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo,
                                       const char* ccno, char* instnumber, const char* vftcode,
                                       const char* amount)
    : amount() {
    InquiryInputs in{mid, tid, transSeqNo, ccno, instnumber, vftcode, amount, this->amount};
    errorCode = RunChecks(in, kChecks);
    if (errorCode != 0) {
        SecureWipe(this->amount, sizeof this->amount);
        return;
    }

    for (const InquiryField& field : kLayout) Append(field.text(in));
    Finalize();
}

CVFTInquiryRequest::~CVFTInquiryRequest() {
    SecureWipe(amount, sizeof amount);
}

}  // namespace poscomm
