// The KOI campaign inquiry.
#include <cstring>
#include <optional>

#include "poscomm/api/inquiry_exchange.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/inquiry/koi_inquiry_request.h"
#include "poscomm/util/failure.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kCodeLimit = 4;
constexpr int kTextLimit = kInquiryHostTextLimit;

// The answer whose campaigns go to the caller: given once it is known to be
// ours and to carry records; the outputs are empty texts otherwise.
struct KOICampaigns {
    std::optional<CKOIInquiryResponse> answer;
    bool given = false;
};

// A request check or an unreadable answer ends the inquiry: its code, in
// decimal, goes to ResponseCode and its text to ResponseText.
int Refused(const Failure& failure, const KOIInquiryArgs& a) {
    WriteOutput(a.ResponseCode, failure.CodeText().c_str(), kCodeLimit);
    WriteOutput(a.ResponseText, failure.text.c_str(), kTextLimit);
    return failure.code;
}

int Inquire(const KOIInquiryArgs& a, const ExchangeTiming& timing, const CallTrace& trace,
            InquiryContext& context, KOICampaigns& campaigns) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    const CKOIInquiryRequest request(a.mid, a.tid, transSeqNo, a.ccno);
    if (request.GetFailure().Failed()) return Refused(request.GetFailure(), a);
    // Written where it is sent from; 51 bytes always fit.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    // The records go straight into the caller's buffers; they are wiped
    // again below unless the answer is given.
    const CKOIInquiryResponse& answer =
        campaigns.answer.emplace(context.Answer(), context.AnswerLength(), a.CampRecord);
    if (answer.GetFailure().Failed()) return Refused(answer.GetFailure(), a);
    // The host echoes the sequence number; another number is not our answer.
    if (std::strcmp(answer.transSeqNo, request.GetTransSeqNo()) != 0)
        return QEL_RESULT_ANSWER_NOT_PARSED;
    if (answer.HasRecords()) {
        WriteOutput(a.ApprovedCode, "1", 1);
        campaigns.given = true;
    } else {
        WriteField(a.ResponseText, answer.ResponseText);
        if (a.ResponseText != nullptr && a.ResponseText[0] != '\0' && a.ResponseCode != nullptr) {
            FirstNumericToken(a.ResponseText, a.ResponseCode);
        }
    }
    return QEL_RESULT_EXCHANGE_COMPLETED;
}

}  // namespace

int RunKOIInquiry(const KOIInquiryArgs& a, const ExchangeTiming& timing,
                  const CallTrace& trace) noexcept {
    InquiryContext context;
    KOICampaigns campaigns;
    int result;
    try {
        result = Inquire(a, timing, trace, context, campaigns);
    } catch (...) {
        result = QEL_RESULT_ANSWER_NOT_PARSED;  // out of memory: nothing else throws
    }

    // The count and the records go to the caller whatever the result: the
    // answer's, or empty texts.
    const CKOIInquiryResponse* given = campaigns.given ? &*campaigns.answer : nullptr;
    if (a.CampMessageCount != nullptr) {
        std::memset(a.CampMessageCount, 0, 4);
        if (given != nullptr) a.CampMessageCount[0] = given->CampMessageCount[0];
    }
    // The records the answer gives are in the caller's buffers already, as
    // it holds them; the others are all zeros.
    for (int k = given != nullptr ? given->RecordCount() : 0; k < kCampaignRecordSlots; ++k) {
        if (a.CampRecord[k] != nullptr) std::memset(a.CampRecord[k], 0, kCampaignRecordSize);
    }
    return result;
}

}  // namespace poscomm
