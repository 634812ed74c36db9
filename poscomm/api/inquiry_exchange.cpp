// What the KOI and VFT flows share.
#include "poscomm/api/inquiry_exchange.h"

#include <cstdio>
#include <cstring>

#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {

// The full frame size is passed as the length, not context.requestLength. The two null members are
// the envelope's mid and version text, which an inquiry does not use. The result is also kept in
// the context, where ExchangeForOwnAnswer looks for it.
int RunInquiryExchange(InquiryContext& context, const char* host, const char* port,
                       const char* keyText, const ExchangeTiming& timing, const CallTrace& trace) {
    const HostExchange exchange = {FrameFamily::Inquiry, host,    port,
                                   ReadKeyText(keyText), nullptr, nullptr};
    trace.Line("mode plain");
    context.result = ExchangeWithHost(exchange, context.buffers, kCipherFrameSize, context.received,
                                      timing, trace);
    return context.result;
}

void WriteOutput(char* destination, const char* text, int limit) {
    if (destination != nullptr) CopyBounded(destination, text, static_cast<size_t>(limit));
}

void ReportUnframedAnswer(const char* answer, int length, char* ResponseText, char* ResponseCode) {
    // The text between the start marker and the end marker and LRC, as sent
    // and ended at an ETX, read like any answer's field.
    const int overhead = kFrameHeader[kFrameStxRow].width + kFrameHeader[kFrameEtxRow].width +
                         kFrameHeader[kFrameLrcRow].width;
    const int width = length > overhead ? length - overhead : 0;
    if (ResponseText == nullptr) return;
    AnswerReader(answer, length)
        .Read(kFrameHeader[kFrameStxRow].width, width, FieldKind::Text, ResponseText, Blanks::Kept);
    if (ResponseCode != nullptr) FirstNumericToken(ResponseText, ResponseCode);
}

// Only the host error case writes ApprovedCode; for an unframed answer it keeps what the flow put
// there earlier.
bool ReportCommonAnswer(const InquiryContext& context, char* ApprovedCode, char* ResponseText,
                        char* ResponseCode) {
    switch (context.received.kind) {
        case AnswerKind::HostError:
            ReportHostError(context.Answer(), context.AnswerLength(), ApprovedCode, ResponseText,
                            kInquiryHostTextLimit, ResponseCode);
            return true;
        case AnswerKind::Unframed:
            ReportUnframedAnswer(context.Answer(), context.AnswerLength(), ResponseText,
                                 ResponseCode);
            return true;
        case AnswerKind::Message:
            break;
    }
    return false;
}

// Taking the array by reference keeps sizeof at 16; a char* parameter would give the size of a
// pointer.
void MakeTransSeqNo(char (&transSeqNo)[16]) {
    std::snprintf(transSeqNo, sizeof transSeqNo, "%04d", RandomNumber(3));
}

}  // namespace poscomm
