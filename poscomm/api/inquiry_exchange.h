#ifndef POSCOMM_API_INQUIRY_EXCHANGE_H
#define POSCOMM_API_INQUIRY_EXCHANGE_H

// What the KOI and VFT flows share: their context, the exchange of their
// requests (always plain, with the "SS" length header) and the answer
// handling that all three flows have in common.

#include "poscomm/api/host_exchange.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"

namespace poscomm {

constexpr int kInquiryHostTextLimit = 120;  // a host's texts

// One per export call, discarded at its end; the buffers are wiped then.
struct InquiryContext {
    int result = 0;
    ExchangeBuffers buffers;
    ReceivedAnswer received;

    const char* Answer() const { return reinterpret_cast<const char*>(buffers.answer); }
    int AnswerLength() const { return received.length; }
};

// Runs the exchange of the request that the flow wrote into the context's
// request buffer (zeros behind it; the whole cipher frame travels) with the
// key text, plain; the context's result is the exchange's (see ExchangeWithHost). Each
// step is a line in the trace.
int RunInquiryExchange(InquiryContext& context, const char* host, const char* port,
                       const char* keyText, const ExchangeTiming& timing, const CallTrace& trace);

// An answer without length field (the host's plain text reply): its bytes
// between the start marker and the end marker go to ResponseText, the first
// numeric token of that text to ResponseCode.
void ReportUnframedAnswer(const char* answer, int length, char* ResponseText, char* ResponseCode);

// The answers that every flow handles alike, before its own answer message
// reads the rest: a host error answer and an answer without length field.
// True when the context's answer was one of them (its texts are then out).
bool ReportCommonAnswer(const InquiryContext& context, char* ApprovedCode, char* ResponseText,
                        char* ResponseCode);

// The exchange of a flow's request and the answers that every flow handles
// alike. True when the flow's own answer message is to read the answer; false
// when the flow ends with context.result: 401 when the request did not fit
// its frame (requestLength 0, as its writer reports it; nothing is sent), the
// exchange's failure, or 100 after a host error answer or an answer without
// length field. The request is the one the flow wrote into
// context.buffers.request.
template <typename FlowArgs>
bool ExchangeForOwnAnswer(InquiryContext& context, const FlowArgs& a, int requestLength,
                          const ExchangeTiming& timing, const CallTrace& trace) {
    if (requestLength == 0) {
        context.result = QEL_RESULT_NOT_LAID_OUT;
        return false;
    }
    RunInquiryExchange(context, a.hostip, a.port, a.ownip, timing, trace);
    if (context.result != QEL_RESULT_EXCHANGE_COMPLETED) return false;
    return !ReportCommonAnswer(context, a.ApprovedCode, a.ResponseText, a.ResponseCode);
}

// The flows' own transaction sequence number: "%04d" of a three-digit random
// number, so "0000" to "0999".
void MakeTransSeqNo(char (&transSeqNo)[16]);

// Writes text into an output buffer; nothing for a null buffer.
void WriteOutput(char* destination, const char* text, int limit);

// An answer's field into the caller's output, at most the field's width (its
// buffer in the answer holds that and the terminator).
template <int N>
void WriteField(char* destination, const char (&field)[N]) {
    WriteOutput(destination, field, N - 1);
}

}  // namespace poscomm

#endif
