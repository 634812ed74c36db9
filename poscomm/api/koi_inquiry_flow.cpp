// The KOI campaign inquiry.
#include <cstring>

#include "poscomm/api/inquiry_exchange.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/inquiry/koi_inquiry_request.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kCompleted = kInquiryCompleted;
constexpr int kAnswerNotParsed = kInquiryNotParsed;
constexpr int kCodeLimit = 4;
constexpr int kTextLimit = kInquiryHostTextLimit;

// What the answer leaves for the outputs; zero after any failure, so the
// outputs then become empty texts.
struct KOIStaging {
    char count[5] = {};
    char records[kCampRecordSlots * kCampRecordSize] = {};
};

int Inquire(const KOIInquiryArgs& a, const ExchangeTiming& timing, const CallTrace& trace,
            InquiryContext& context, KOIStaging& staging) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    const CKOIInquiryRequest request(a.mid, a.tid, transSeqNo, a.ccno);
    // Written where it is sent from; 51 bytes always fit.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    const CKOIInquiryResponse answer(context.Answer(), context.AnswerLength());
    // The host echoes the sequence number; another number is not our answer.
    if (std::strcmp(answer.transSeqNo, request.GetTransSeqNo()) != 0) return kAnswerNotParsed;
    if (answer.HasRecords()) {
        WriteOutput(a.ApprovedCode, "1", 1);
        CopyN(staging.count, answer.CampMessageCount, 1);
        std::memcpy(staging.records, answer.CampRecord, sizeof staging.records);
    } else {
        WriteOutput(a.ResponseText, answer.ResponseText, kTextLimit);
        if (a.ResponseText != nullptr && a.ResponseText[0] != '\0' && a.ResponseCode != nullptr) {
            FirstNumericToken(a.ResponseText, a.ResponseCode);
        }
    }
    return kCompleted;
}

// The texts are copies, which need memory: when there is none, the code
// alone tells what failed.
void ReportFailure(const CPacketFormaterException& failure, const KOIInquiryArgs& a) noexcept {
    try {
        WriteOutput(a.ResponseCode, failure.GetCodeText().c_str(), kCodeLimit);
        WriteOutput(a.ResponseText, failure.GetText().c_str(), kTextLimit);
    } catch (...) {
    }
}

}  // namespace

int RunKOIInquiry(const KOIInquiryArgs& a, const ExchangeTiming& timing,
                  const CallTrace& trace) noexcept {
    InquiryContext context;
    KOIStaging staging;
    int result;
    try {
        result = Inquire(a, timing, trace, context, staging);
    } catch (const CPacketFormaterException& failure) {
        // A request check or an unreadable answer: its code and text.
        result = failure.GetCode();
        ReportFailure(failure, a);
    } catch (...) {
        result = kAnswerNotParsed;  // nothing else is expected to throw
    }

    // The outputs come from the staging, whatever the result.
    if (a.CampMessageCount != nullptr) {
        std::memcpy(a.CampMessageCount, staging.count, 3);
        a.CampMessageCount[3] = '\0';
    }
    for (int k = 0; k < kCampRecordSlots; ++k) {
        char* out = a.CampRecord[k];
        if (out == nullptr) continue;
        const char* slot = staging.records + k * kCampRecordSize;
        out[0] = slot[0];                                   // CampCode
        std::memcpy(out + 1, slot + 2, kCampMessageWidth);  // CampMessage
        out[1 + kCampMessageWidth] = '\0';
    }
    return result;
}

}  // namespace poscomm
