// The KOI inquiry answer.
#include "poscomm/inquiry/koi_inquiry_response.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Where each field goes; record r goes to records[r], the caller's buffer.
struct KOIAnswer {
    char* hostEcho;
    char* transSeqNo;
    char* ResponseCode;
    char* CampMessageCount;
    char* const* records;
    char* trailer;
    char* ResponseText;
};
using F = MessageField<KOIAnswer>;
using A = KOIAnswer;

bool HasRecords(const A& a) {
    return std::strcmp(a.ResponseCode, "00") == 0;
}
bool Refused(const A& a) {
    return !HasRecords(a);
}
int CountOf(const char* count) {
    const char digit = count[0];
    const int records = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
    return records < kCampaignRecordSlots ? records : kCampaignRecordSlots;
}
int RecordCount(const A& a) {
    return CountOf(a.CampMessageCount);
}

// A record: its code, then its message over the code's terminator; the two
// write all kCampaignRecordSize characters of the record's buffer.
constexpr F kRecord[] = {
    F::At(F::Text("CampCode", 1, nullptr), 0),
    F::At(F::Text("CampMessage", kCampaignMessageWidth, nullptr), 1),
};
constexpr F kCampaigns[] = {
    F::Number("CampMessageCount", 1, &A::CampMessageCount),            // 23
    F::Listed("records", kRecord, &A::records, nullptr, RecordCount),  // 24
    F::Text("trailer", 12, &A::trailer),                               // behind them
};
constexpr F kRefusal[] = {
    F::Text("ResponseText", 120, &A::ResponseText),  // 23
};

// Offset 0: STX, "SS" and the length; then, read as sent:
constexpr F kAnswer[] = {
    F::Text("hostEcho", 8, &A::hostEcho),           //  7
    F::Number("transSeqNo", 4, &A::transSeqNo),     // 15
    F::Text("ResponseCode", 2, &A::ResponseCode),   // 19
    F::Skipped("skipped", 2),                       // 21
    F::Group("campaigns", kCampaigns, HasRecords),  // 23: ResponseCode "00"
    F::Group("refusal", kRefusal, Refused),         // 23: any other
};                                                  // then ETX, LRC
static_assert(FieldOffset(kAnswer, 4, kFramePayloadOffset) == 23 &&
                  FieldOffset(kCampaigns, 1, 23) == 24 && kCampaigns[1].width == 120,
              "the KOI answer's body and its records");

}  // namespace

CKOIInquiryResponse::CKOIInquiryResponse(const char* bytes, int count,
                                         const CampaignRecordPlaces& records)
    : hostEcho(),
      transSeqNo(),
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

    const KOIAnswer answer{hostEcho, transSeqNo, ResponseCode, CampMessageCount,
                           records,  trailer,    ResponseText};
    ReadMessage(reader, kAnswer, answer, Blanks::Kept);
    // The messages and the refusal text get their letters back; the refusal
    // text loses the blanks at both ends.
    if (HasRecords()) {
        for (int i = 0; i < RecordCount(); ++i)
            if (records[i] != nullptr) TransliterateTurkish(records[i] + 1);
    } else {
        TrimBlanks(ResponseText);
        TransliterateTurkish(ResponseText);
    }
}

// An exact match on both characters; an empty code, as from a frame that ends early, counts as a
// refusal.
bool CKOIInquiryResponse::HasRecords() const {
    return std::strcmp(ResponseCode, "00") == 0;
}

int CKOIInquiryResponse::RecordCount() const {
    return HasRecords() ? CountOf(CampMessageCount) : 0;
}

}  // namespace poscomm
