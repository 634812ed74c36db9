// The KOI inquiry answer.
//
//   offset  width  field
//   0       7      STX, "SS", length
//   7       8      hostEcho
//   15      4      transSeqNo
//   19      2      ResponseCode
//   21      2      skipped
//   "00":   23 1 CampMessageCount, then per record 1 CampCode + 119 CampMessage,
//           then 12 trailer
//   else:   23 120 ResponseText
#include "poscomm/inquiry/koi_inquiry_response.h"

#include <cstring>

#include "poscomm/inquiry/field_table.h"
#include "poscomm/util/util.h"

namespace poscomm {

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

    reader.Read(hostEcho, 8);
    reader.Read(transSeqNo, 4);
    reader.Read(ResponseCode, 2);
    reader.Skip(2);

    if (HasRecords()) {
        reader.Read(CampMessageCount, 1);
        const char digit = CampMessageCount[0];
        const int records = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
        for (int i = 0; i < records && i < kCampRecordSlots; ++i) {
            char* record = CampRecord[i];
            reader.Read(record, 1);  // CampCode; its terminator is the zero at byte 1
            reader.Read(record + 2, kCampMessageWidth);
            TransliterateTurkish(record + 2);
        }
        reader.Read(trailer, 12);
    } else {
        reader.Read(ResponseText, 120);
        TrimBlanks(ResponseText);
        TransliterateTurkish(ResponseText);
    }
    return 1;
}

}  // namespace poscomm
