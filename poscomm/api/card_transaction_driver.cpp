#include "poscomm/api/card_transaction_driver.h"

#include "poscomm/api/call_trace_lines.h"

#include <cstring>
#include <string>

#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/framing.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/inquiry/host_error_message.h"
#include "poscomm/net/host_connection.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

constexpr int kMessageBufferSize = 2048;   // request and answer buffers
constexpr int kAnswerCheckSpan = kCipherFrameSize;  // the LRC check runs over the cipher frame
constexpr size_t kResponseTextLimit = 100;
constexpr size_t kResponseCodeLimit = 4;
constexpr size_t kResponseTextCleared = 50;  // bytes of ResponseText zeroed before an answer

// Result codes of the driver (the record's own come from Validate).
enum DriverResult {
    kCompleted = 100,
    kAnswerLRCFailed = 103,
    kNotEnciphered = 105,
    kEnvelopeNotDeciphered = 106,
    kNoConnection = 113,
    kReceiveFailed = 115,
    kNotSentInFull = 120,
    kNoAnswerInTime = 121,
    kAmountMissing = 137,
    kKeyTextRefused = 141,
    kAnswerNotParsed = 301,
    kNotLaidOut = 401,
};

// The request and the answer hold card data in the clear at some point of the
// call; they are wiped on every way out.
struct CallBuffers {
    unsigned char request[kMessageBufferSize] = {};
    unsigned char answer[kMessageBufferSize] = {};
    ~CallBuffers() {
        SecureWipe(request, sizeof request);
        SecureWipe(answer, sizeof answer);
    }
};

void WriteText(char* destination, const char* text) {
    if (destination != nullptr) std::strcpy(destination, text);
}

// A host error answer is a completed exchange: its first entry's text and code
// go to the caller, or the decoder's own when the answer cannot be read.
void ReportHostError(const unsigned char* answer, int length, const CardTransactionOutputs& out) {
    WriteText(out.ApprovedCode, "0");
    try {
        CHostErrorMessage message(reinterpret_cast<const char*>(answer), length);
        CopyBounded(out.ResponseText, message.GetEntryText(0), kResponseTextLimit);
        CopyBounded(out.ResponseCode, message.GetEntryCode(0), kResponseCodeLimit);
    } catch (const CPacketFormaterException& e) {
        CopyBounded(out.ResponseText, e.GetText().c_str(), kResponseTextLimit);
        CopyBounded(out.ResponseCode, e.GetCodeText().c_str(), kResponseCodeLimit);
    }
}

// Stage of the call, for the code an unexpected failure ends with.
struct Progress {
    bool answerReceived = false;
};

int Drive(const CardTransactionInputs& in, const CardTransactionOutputs& out, int kind,
          const ExchangeTiming& timing, const CallTrace& trace, CallBuffers& buffers,
          Progress& progress) {
    CCardTransaction record(kind);
    HostConnection connection;
    CSecureEnvelope envelope;

    if (in.amount == nullptr) return kAmountMissing;
    WriteText(out.ApprovedCode, "0");

    const char* keyText = in.ownip;
    if (keyText == nullptr || keyText[0] == '\0') return kKeyTextRefused;
    const bool enveloped = std::strchr(keyText, ',') != nullptr;
    if (!enveloped && CheckAddressText(keyText) != 0) return kKeyTextRefused;
    trace.Line("mode %s", enveloped ? "envelope" : "plain");

    const int invalid = record.Validate(in);
    if (invalid != 0) return invalid;

    int requestLength = record.BuildRequest(in, buffers.request, sizeof buffers.request);
    if (requestLength == 0) return kNotLaidOut;

    if (enveloped) {
        envelope.SetMid(in.mid);
        envelope.SetVersionText(in.versionText);
        if (envelope.Build(keyText, reinterpret_cast<char*>(buffers.request), &requestLength) ==
            0) {
            trace.Line("the envelope could not be built (key text or library key unusable)");
            return kNotEnciphered;
        }
    } else {
        const int enciphered = EncryptMessage(keyText, buffers.request, buffers.request);
        if (enciphered != kCipherFrameSize) {
            trace.Line("the request could not be enciphered (key text or library key unusable)");
            return enciphered;
        }
        requestLength = kCipherFrameSize;
    }

    if (!ConnectToHost(connection, in.hostip, in.port, timing, trace)) return kNoConnection;

    auto mark = trace.Mark();
    const int sent = connection.Send(buffers.request, requestLength, timing.sendWaitMs);
    TraceSent(trace, sent, requestLength, trace.MsSince(mark));
    if (sent != requestLength) {
        connection.Close();
        return kNotSentInFull;
    }

    mark = trace.Mark();
    int answerLength = connection.ReceiveAnswer(
        buffers.answer, sizeof buffers.answer,
        enveloped ? AnswerLength::LengthHeader : AnswerLength::CipherFrame, timing);
    connection.Close();
    TraceReceived(trace, answerLength, trace.MsSince(mark), timing);
    if (answerLength == 0) return kNoAnswerInTime;
    if (answerLength < 0) return kReceiveFailed;
    progress.answerReceived = true;

    if (enveloped) {
        if (envelope.Read(reinterpret_cast<const char*>(buffers.answer),
                          static_cast<unsigned>(answerLength)) == 0) {
            trace.Line("frame check: the envelope cannot be read");
            return kAnswerNotParsed;
        }
        unsigned plainLength = 0;
        if (envelope.Decrypt(keyText, reinterpret_cast<char*>(buffers.answer), &plainLength) ==
            0) {
            trace.Line("frame check: the envelope cannot be deciphered");
            return kEnvelopeNotDeciphered;
        }
        answerLength = static_cast<int>(plainLength);
        trace.Line("frame check: envelope read and deciphered, %d bytes", answerLength);
    } else {
        DecryptMessage(keyText, buffers.answer, buffers.answer);
    }

    if (!CheckLRCToEnd(buffers.answer + 1, kAnswerCheckSpan)) {
        trace.Line("frame check: the LRC does not hold");
        return kAnswerLRCFailed;
    }
    trace.Line("frame check: the LRC holds");

    if (out.ResponseText != nullptr) std::memset(out.ResponseText, 0, kResponseTextCleared);
    if (out.ResponseCode != nullptr) std::memset(out.ResponseCode, 0, kResponseCodeLimit);

    if (IsHostErrorAnswer(reinterpret_cast<const char*>(buffers.answer), answerLength)) {
        trace.Line("answer: a host error answer");
        ReportHostError(buffers.answer, answerLength, out);
    } else {
        record.ParseAnswer(buffers.answer, static_cast<size_t>(answerLength), in, out);
    }
    return kCompleted;
}

}  // namespace

int RunCardTransaction(const CardTransactionInputs& in, const CardTransactionOutputs& out,
                       int kind, const ExchangeTiming& timing,
                       const CallTrace& trace) noexcept {
    CallBuffers buffers;
    Progress progress;
    try {
        return Drive(in, out, kind, timing, trace, buffers, progress);
    } catch (const CPacketFormaterException& e) {
        return e.GetCode();
    } catch (...) {
        // Nothing else is expected to throw; a failure still ends as a code.
        return progress.answerReceived ? kAnswerNotParsed : kNotLaidOut;
    }
}

}  // namespace poscomm
