// The KOI inquiry answer.
#include "poscomm/inquiry/koi_inquiry_response.h"

#include <cstring>
#include <iterator>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

using Answer = CKOIInquiryResponse;
using CampSlot = char[kCampRecordSize];

// clang-format off
// Offset 0: STX, "SS" and the length; then, read as sent:
constexpr AnswerField<Answer> kHead[] = {
    //  name            width  kind                   offset
    {{"hostEcho",       8,     FieldKind::Text},      // 7
     [](Answer& a) -> char* { return a.hostEcho; }},
    {{"transSeqNo",     4,     FieldKind::Number},    // 15
     [](Answer& a) -> char* { return a.transSeqNo; }},
    {{"ResponseCode",   2,     FieldKind::Text},      // 19
     [](Answer& a) -> char* { return a.ResponseCode; }},
    {{"skipped",        2,     FieldKind::Bytes},     // 21
     nullptr},
};
// ResponseCode "00":
constexpr AnswerField<Answer> kCount[] = {
    {{"CampMessageCount", 1,   FieldKind::Number},    // 23
     [](Answer& a) -> char* { return a.CampMessageCount; }},
};
// CampMessageCount records of 120 bytes from 24; the slot keeps the code at
// 0, its terminator at 1 and the message from 2:
constexpr AnswerField<CampSlot> kRecord[] = {
    {{"CampCode",       1,     FieldKind::Text},
     [](CampSlot& slot) -> char* { return slot; }},
    {{"CampMessage",    119,   FieldKind::Text},      // kept as sent
     [](CampSlot& slot) -> char* { return slot + 2; }},
};
// behind the records:
constexpr AnswerField<Answer> kTrailer[] = {
    {{"trailer",        12,    FieldKind::Text},
     [](Answer& a) -> char* { return a.trailer; }},
};
// Any other ResponseCode:
constexpr AnswerField<Answer> kRefusal[] = {
    {{"ResponseText",   120,   FieldKind::Text},      // 23, read trimmed
     [](Answer& a) -> char* { return a.ResponseText; }},
};
// then ETX, LRC
// clang-format on

static_assert(FieldOffset(kHead, std::size(kHead), kFramePayloadOffset) == 23,
              "the answer's body starts at 23");
static_assert(LayoutWidth(kRecord) == 120 && kRecord[1].field.width == kCampMessageWidth,
              "a slot holds the whole message");

}  // namespace

CKOIInquiryResponse::CKOIInquiryResponse(const char* bytes, int count)
    : hostEcho(),
      transSeqNo(),
      CampRecord(),
      CampMessageCount(),
      ResponseText(),
      trailer(),
      ResponseCode(),
      failure() {
    AnswerReader reader(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    int frameLength = 0;
    if (!reader.ReadFrameLength(frameLength)) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        return;
    }
    reader.EndAtPayload(frameLength);
    reader.MoveTo(kFramePayloadOffset);

    ReadFields(reader, kHead, *this, Blanks::Kept);
    if (HasRecords()) {
        ReadFields(reader, kCount, *this);
        const char digit = CampMessageCount[0];
        const int records = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
        for (int i = 0; i < records && i < kCampRecordSlots; ++i) {
            ReadFields(reader, kRecord, CampRecord[i], Blanks::Kept);
            TransliterateTurkish(CampRecord[i] + 2);
        }
        ReadFields(reader, kTrailer, *this, Blanks::Kept);
    } else {
        ReadFields(reader, kRefusal, *this);
        TransliterateTurkish(ResponseText);
    }
}

bool CKOIInquiryResponse::HasRecords() const {
    return std::strcmp(ResponseCode, "00") == 0;
}

}  // namespace poscomm
