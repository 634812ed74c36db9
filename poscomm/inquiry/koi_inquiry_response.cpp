// The KOI inquiry answer.
#include "poscomm/inquiry/koi_inquiry_response.h"

#include <cstring>
#include <iterator>

#include "poscomm/framing/field_layout.h"
#include "poscomm/inquiry/field_table.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// clang-format off
// Offset 0: STX, "SS" and the length; then:
constexpr FieldLayout kHead[] = {
    //  name            width  kind                 offset
    {"hostEcho",        8,     FieldKind::Bytes},   //  7
    {"transSeqNo",      4,     FieldKind::Number},  // 15
    {"ResponseCode",    2,     FieldKind::Text},    // 19
    {"skipped",         2,     FieldKind::Bytes},   // 21
};
// ResponseCode "00":
constexpr FieldLayout kCount = {"CampMessageCount", 1, FieldKind::Number};  // 23
constexpr FieldLayout kRecord[] = {                                         // 24, 120 each
    {"CampCode",        1,     FieldKind::Bytes},
    {"CampMessage",     119,   FieldKind::Bytes},   // kept as sent
};
constexpr FieldLayout kTrailer = {"trailer", 12, FieldKind::Bytes};        // behind the records
// Any other ResponseCode:
constexpr FieldLayout kRefusal = {"ResponseText", 120, FieldKind::Text};  // 23, read trimmed
// then ETX, LRC
// clang-format on

static_assert(FieldOffset(kHead, std::size(kHead), 7) == 23, "the answer's body starts at 23");
static_assert(kRecord[1].width == kCampMessageWidth, "a slot holds the whole message");

}  // namespace

CKOIInquiryResponse::CKOIInquiryResponse(const char* bytes, int count)
    : hostEcho(),
      transSeqNo(),
      CampRecord(),
      CampMessageCount(),
      ResponseText(),
      trailer(),
      ResponseCode() {
    SetReceived(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    if (Parse() == 0) throw CTARVIXRespException(301, GetErrorText());
}

bool CKOIInquiryResponse::HasRecords() const {
    return std::strcmp(ResponseCode, "00") == 0;
}

int CKOIInquiryResponse::Parse() {
    std::memset(hostEcho, 0, sizeof hostEcho);
    std::memset(transSeqNo, 0, sizeof transSeqNo);
    std::memset(CampRecord, 0, sizeof CampRecord);
    std::memset(CampMessageCount, 0, sizeof CampMessageCount);
    std::memset(ResponseText, 0, sizeof ResponseText);
    std::memset(trailer, 0, sizeof trailer);
    std::memset(ResponseCode, 0, sizeof ResponseCode);

    const int receivedCount = receivedLength;
    cursor = 3;
    if (ParseMessageLength() == 0) return 0;
    FieldReader reader(received, PayloadEnd(receivedLength, receivedCount), cursor);

    char* const head[] = {hostEcho, transSeqNo, ResponseCode, nullptr};
    for (std::size_t i = 0; i < std::size(kHead); ++i) {
        if (head[i] == nullptr) {
            reader.Skip(kHead[i].width);
        } else {
            reader.Read(head[i], kHead[i].width);
        }
    }

    if (HasRecords()) {
        reader.Read(CampMessageCount, kCount.width);
        const char digit = CampMessageCount[0];
        const int records = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
        for (int i = 0; i < records && i < kCampRecordSlots; ++i) {
            char* record = CampRecord[i];
            // The CampCode's terminator is the zero at byte 1; the message starts at 2.
            reader.Read(record, kRecord[0].width);
            reader.Read(record + 2, kRecord[1].width);
            TransliterateTurkish(record + 2);
        }
        reader.Read(trailer, kTrailer.width);
    } else {
        reader.Read(ResponseText, kRefusal);
        TransliterateTurkish(ResponseText);
    }
    return 1;
}

}  // namespace poscomm
