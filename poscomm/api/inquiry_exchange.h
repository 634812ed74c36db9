#ifndef POSCOMM_API_INQUIRY_EXCHANGE_H
#define POSCOMM_API_INQUIRY_EXCHANGE_H

// The exchange that the KOI and VFT flows share: encipher the request in the
// fixed-size mode, connect, send, read the whole answer, decipher it and check
// its frame; and the answer handling that all three flows have in common.

#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"

namespace poscomm {

constexpr int kInquiryAnswerSize = 2048;
constexpr int kInquiryCompleted = 100;    // the exchange completed
constexpr int kInquiryNotParsed = 301;    // the answer could not be read
constexpr int kInquiryHostTextLimit = 120;  // a host's texts

// One per export call, discarded at its end; the answer is wiped then.
struct InquiryContext {
    int result = 0;
    bool encryption = true;  // these flows always use the fixed-size cipher
    int requestLength = 0;   // as the request message reports it; not used for sending
    char answer[kInquiryAnswerSize + 1] = {};  // always ends with a zero byte
    int answerLength = 0;
    ~InquiryContext();
};

// Enciphers the request (laid into a zero-filled 1056-byte frame) with the key
// text, connects with the timing's attempts, sends the frame, reads the whole
// answer into `answer` (kInquiryAnswerSize + 1 bytes), deciphers it and checks
// its frame. Leaves `length` at the answer's frame length: the value of its
// "SS" length field, or for an answer without one the length of its text.
// Results: 100; the cipher's code (105); 113, 120, 121, 115; 301 for an "SS"
// length field that is not four digits or lies outside 9 to 1056; 103 when the
// LRC does not hold. Each step is a line in the trace.
int InquiryExchange(const char* host, const char* port, const char* request, int requestLength,
                    char* answer, int& length, const char* keyText, const ExchangeTiming& timing,
                    const CallTrace& trace = CallTrace());

// True when the answer carries the "SS" length header at byte 1.
bool HasLengthHeader(const char* answer);

// An answer without length field (the host's plain text reply): its bytes
// between the start marker and the end marker go to ResponseText, the first
// numeric token of that text to ResponseCode.
void ReportUnframedAnswer(const char* answer, int length, char* ResponseText, char* ResponseCode);

// A host error answer ("TVXERR"): ApprovedCode "0", the first entry's text
// (at most textLimit characters) and code to the caller, or the reader's own
// text and code when the answer cannot be read.
void ReportHostError(const char* answer, int length, char* ApprovedCode, char* ResponseText,
                     int textLimit, char* ResponseCode);

// The answers that every flow handles alike, before its own answer message
// reads the rest: a host error answer and an answer without length field.
// True when the context's answer was one of them (its texts are then out).
bool ReportCommonAnswer(const InquiryContext& context, char* ApprovedCode, char* ResponseText,
                        char* ResponseCode);

// The flows' own transaction sequence number: "%04d" of a three-digit random
// number, so "0000" to "0999".
void MakeTransSeqNo(char (&transSeqNo)[16]);

// Writes text into an output buffer; nothing for a null buffer.
void WriteOutput(char* destination, const char* text, int limit);

}  // namespace poscomm

#endif
