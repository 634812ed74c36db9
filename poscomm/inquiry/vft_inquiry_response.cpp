// The VFT inquiry answer.
#include "poscomm/inquiry/vft_inquiry_response.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Where each field goes: the response code into the answer's own buffer,
// the rest where the caller said.
struct InquiryAnswer {
    char* ResponseCode;
    char* InstNumber;
    char* InstAmount;
    char* VFTAmount;
    char* VFTRate;
    char* VFTDayCount;
    char* ResponseText;
};
using F = MessageField<InquiryAnswer>;
using A = InquiryAnswer;

bool Approved(const A& a) {
    return std::strcmp(a.ResponseCode, "00") == 0;
}
bool Refused(const A& a) {
    return !Approved(a);
}

constexpr F kPlan[] = {
    F::Number("InstNumber", 2, &A::InstNumber),    // 21
    F::Number("InstAmount", 12, &A::InstAmount),   // 23
    F::Number("VFTAmount", 12, &A::VFTAmount),     // 35
    F::Number("VFTRate", 6, &A::VFTRate),          // 47
    F::Number("VFTDayCount", 4, &A::VFTDayCount),  // 53
};
constexpr F kRefusal[] = {
    F::Text("ResponseText", CVFTInquiryResponse::kResponseTextWidth, &A::ResponseText),  // 21
};
// Read as sent; offset 0 to 6 hold STX, "SS" and the length, then:
constexpr F kAnswer[] = {
    F::Skipped("not read", 12),                    //  7
    F::Text("ResponseCode", 2, &A::ResponseCode),  // 19, "00": approved
    F::Group("plan", kPlan, Approved),             // 21
    F::Group("refusal", kRefusal, Refused),        // 21
};                                                 // then ETX, LRC
static_assert(FieldOffset(kAnswer, 1, kFramePayloadOffset) == 19 &&
                  FieldOffset(kAnswer, 2, kFramePayloadOffset) == 21 &&
                  FieldOffset(kPlan, 4, FieldOffset(kAnswer, 2, kFramePayloadOffset)) == 53,
              "VFT inquiry answer layout");

}  // namespace

CVFTInquiryResponse::CVFTInquiryResponse(int count, const char* bytes, const Outputs& outputs) {
    if (count < 0 || bytes == nullptr) count = 0;
    if (count > kPacketCapacity) count = kPacketCapacity;
    int frameLength = 0;
    if (count != 0) {
        length = count;
    } else {
        // The header says how long the answer is.
        const AnswerReader header(bytes, kFramePayloadOffset);
        if (!HasLengthTag(bytes, kFramePayloadOffset)) {
            failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
            return;
        }
        length = header.ReadFrameLength(frameLength) ? frameLength : 0;
        if (length > kPacketCapacity) length = kPacketCapacity;
    }
    // Reads end with the frame that the header announces, never behind the
    // bytes that are held.
    AnswerReader reader(bytes, length);
    if (HasLengthTag(bytes, length) && reader.ReadFrameLength(frameLength))
        reader.EndAtPayload(frameLength);
    reader.MoveTo(kFramePayloadOffset);
    const InquiryAnswer answer{responseCode,        outputs.InstNumber, outputs.InstAmount,
                               outputs.VFTAmount,   outputs.VFTRate,    outputs.VFTDayCount,
                               outputs.ResponseText};
    ReadMessage(reader, kAnswer, answer, Blanks::Kept);
}

bool CVFTInquiryResponse::IsApproved() const {
    return std::strcmp(responseCode, "00") == 0;
}

}  // namespace poscomm
