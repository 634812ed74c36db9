// The VFT inquiry answer.
#include "poscomm/inquiry/vft_inquiry_response.h"

#include <cstring>
#include <iterator>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/frame_length.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

using Fields = CVFTInquiryResponse::Fields;
using Field = AnswerField<Fields>;

// clang-format off
// Read as sent; offset 0 to 6 hold STX, "SS" and the length, then:
constexpr Field kApproved[] = {
    {{"not read",     12,  FieldKind::Bytes},  nullptr},                                           //  7
    {{"ResponseCode", 2,   FieldKind::Text},   [](Fields& f) -> char* { return f.ResponseCode; }},  // 19, "00": approved
    {{"InstNumber",   2,   FieldKind::Number}, [](Fields& f) -> char* { return f.InstNumber; }},    // 21
    {{"InstAmount",   12,  FieldKind::Number}, [](Fields& f) -> char* { return f.InstAmount; }},    // 23
    {{"VFTAmount",    12,  FieldKind::Number}, [](Fields& f) -> char* { return f.VFTAmount; }},     // 35
    {{"VFTRate",      6,   FieldKind::Number}, [](Fields& f) -> char* { return f.VFTRate; }},       // 47
    {{"VFTDayCount",  4,   FieldKind::Number}, [](Fields& f) -> char* { return f.VFTDayCount; }},   // 53
};
// Not approved: the text from 21, over where the approval's figures lie.
constexpr Field kRefusal[] = {
    {{"ResponseText", 120, FieldKind::Text},   [](Fields& f) -> char* { return f.ResponseText; }},  // 21
};
// then ETX, LRC
// clang-format on
constexpr int kRefusalOffset = FieldOffset(kApproved, 2, kFramePayloadOffset);
static_assert(FieldOffset(kApproved, 1, kFramePayloadOffset) == 19 && kRefusalOffset == 21 &&
                  FieldOffset(kApproved, 6, kFramePayloadOffset) == 53,
              "VFT inquiry answer layout");

}  // namespace

CVFTInquiryResponse::CVFTInquiryResponse(int count, const char* bytes) {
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
    ReadFields(reader, kApproved, f, Blanks::Kept);
    reader.MoveTo(kRefusalOffset);
    ReadFields(reader, kRefusal, f, Blanks::Kept);
}

CVFTInquiryResponse::~CVFTInquiryResponse() {
    SecureWipe(&f, sizeof f);
}

bool CVFTInquiryResponse::IsApproved() const {
    return std::strcmp(f.ResponseCode, "00") == 0;
}

}  // namespace poscomm
