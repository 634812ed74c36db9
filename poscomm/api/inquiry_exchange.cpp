// The exchange of the KOI and VFT flows.
#include "poscomm/api/inquiry_exchange.h"

#include <cstdio>
#include <cstring>

#include "poscomm/api/call_trace_lines.h"
#include "poscomm/card/response_code_token.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/framing.h"
#include "poscomm/inquiry/host_error_message.h"
#include "poscomm/net/host_connection.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kCompleted = kInquiryCompleted;
constexpr int kAnswerLRCFailed = 103;
constexpr int kNoConnection = 113;
constexpr int kReceiveFailed = 115;
constexpr int kNotSentInFull = 120;
constexpr int kNoAnswerInTime = 121;
constexpr int kAnswerNotParsed = kInquiryNotParsed;

constexpr int kSmallestFrame = 9;  // STX, "SS", four digits, ETX, LRC
constexpr int kResponseCodeLimit = 4;

// The request frame and the raw answer hold card data; wiped on every way out.
struct ExchangeBuffers {
    unsigned char frame[kCipherFrameSize] = {};
    unsigned char received[kInquiryAnswerSize] = {};
    ~ExchangeBuffers() {
        SecureWipe(frame, sizeof frame);
        SecureWipe(received, sizeof received);
    }
};

}  // namespace

InquiryContext::~InquiryContext() {
    SecureWipe(answer, sizeof answer);
}

int InquiryExchange(const char* host, const char* port, const char* request, int requestLength,
                    char* answer, int& length, const char* keyText, const ExchangeTiming& timing,
                    const CallTrace& trace) {
    ExchangeBuffers buffers;
    if (request != nullptr && requestLength > 0) {
        const int count = requestLength < kCipherFrameSize ? requestLength : kCipherFrameSize;
        std::memcpy(buffers.frame, request, static_cast<size_t>(count));
    }
    const int enciphered = EncryptMessage(keyText, buffers.frame, buffers.frame);
    length = enciphered;
    trace.Line("mode plain");
    if (enciphered != kCipherFrameSize) {
        trace.Line("the request could not be enciphered (key text or library key unusable)");
        return enciphered;
    }

    int result = kCompleted;
    {
        HostConnection connection;
        if (!ConnectToHost(connection, host, port, timing, trace)) return kNoConnection;
        auto mark = trace.Mark();
        const int sent = connection.Send(buffers.frame, kCipherFrameSize, timing.sendWaitMs);
        TraceSent(trace, sent, kCipherFrameSize, trace.MsSince(mark));
        if (sent != kCipherFrameSize) {
            connection.Close();
            return kNotSentInFull;
        }
        mark = trace.Mark();
        const int received = connection.ReceiveAnswer(buffers.received, sizeof buffers.received,
                                                      AnswerLength::CipherFrame, timing);
        connection.Close();
        TraceReceived(trace, received, trace.MsSince(mark), timing);
        if (received > 0) {
            // Only the enciphered frame is the answer; anything behind it is dropped.
            length = received < kCipherFrameSize ? received : kCipherFrameSize;
            std::memset(answer, 0, kInquiryAnswerSize + 1);
            std::memcpy(answer, buffers.received, static_cast<size_t>(length));
        } else {
            result = received == 0 ? kNoAnswerInTime : kReceiveFailed;
        }
    }
    if (result != kCompleted) return result;

    DecryptMessage(keyText, reinterpret_cast<unsigned char*>(answer),
                   reinterpret_cast<unsigned char*>(answer));

    // The frame length: the host's own word in the "SS" header, which must lie
    // inside the deciphered frame, or the text of an answer without one.
    if (HasLengthHeader(answer)) {
        char digits[5] = {answer[3], answer[4], answer[5], answer[6], '\0'};
        if (!IsDigits(digits)) {
            trace.Line("frame check: the length field is not four digits");
            return kAnswerNotParsed;
        }
        length = static_cast<int>(TextToInt(digits));
        if (length < kSmallestFrame || length > kCipherFrameSize) {
            trace.Line("frame check: the length field says %d bytes, outside %d to %d", length,
                       kSmallestFrame, kCipherFrameSize);
            return kAnswerNotParsed;
        }
        trace.Line("frame check: length field %d bytes", length);
    } else {
        length = static_cast<int>(UnframedLength(answer));
        trace.Line("frame check: no length field, a text of %d bytes", length);
    }
    // The LRC is the frame's last byte and covers everything after STX.
    const bool lrcHolds = CheckLRC(answer + 1, length - 1);
    trace.Line("frame check: the LRC %s", lrcHolds ? "holds" : "does not hold");
    return lrcHolds ? kCompleted : kAnswerLRCFailed;
}

bool HasLengthHeader(const char* answer) {
    return answer[1] == 'S' && answer[2] == 'S';
}

void WriteOutput(char* destination, const char* text, int limit) {
    if (destination != nullptr) CopyBounded(destination, text, static_cast<size_t>(limit));
}

void ReportUnframedAnswer(const char* answer, int length, char* ResponseText, char* ResponseCode) {
    // Drops the start marker, the end marker and the LRC.
    const int count = length > 3 ? length - 3 : 0;
    if (ResponseText == nullptr) return;
    CopyN(ResponseText, answer + 1, static_cast<size_t>(count));
    EndAtFrameEnd(ResponseText);
    if (ResponseCode != nullptr) FirstNumericToken(ResponseText, ResponseCode);
}

void ReportHostError(const char* answer, int length, char* ApprovedCode, char* ResponseText,
                     int textLimit, char* ResponseCode) {
    WriteOutput(ApprovedCode, "0", 1);
    try {
        const CHostErrorMessage message(answer, length);
        WriteOutput(ResponseText, message.GetEntryText(0), textLimit);
        WriteOutput(ResponseCode, message.GetEntryCode(0), kResponseCodeLimit);
    } catch (const CPacketFormaterException& failure) {
        WriteOutput(ResponseText, failure.GetText().c_str(), textLimit);
        WriteOutput(ResponseCode, failure.GetCodeText().c_str(), kResponseCodeLimit);
    }
}

bool ReportCommonAnswer(const InquiryContext& context, char* ApprovedCode, char* ResponseText,
                        char* ResponseCode) {
    if (IsHostErrorAnswer(context.answer, context.answerLength)) {
        ReportHostError(context.answer, context.answerLength, ApprovedCode, ResponseText,
                        kInquiryHostTextLimit, ResponseCode);
        return true;
    }
    if (!HasLengthHeader(context.answer)) {
        ReportUnframedAnswer(context.answer, context.answerLength, ResponseText, ResponseCode);
        return true;
    }
    return false;
}

void MakeTransSeqNo(char (&transSeqNo)[16]) {
    std::snprintf(transSeqNo, sizeof transSeqNo, "%04d", RandomNumber(3));
}

}  // namespace poscomm
