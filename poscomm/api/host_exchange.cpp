#include "poscomm/api/host_exchange.h"

#include "poscomm/api/call_trace_lines.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/host_error_message.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/net/host_connection.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kSmallestFrame = 9;  // STX, "SS", four digits, ETX, LRC
constexpr int kResponseCodeLimit = 4;

// The deciphered answer has a length header ("SS" behind STX).
bool HasLengthHeader(const unsigned char* answer) {
    // The bound is the whole cipher frame because CheckFrame asks this before it knows the
    // answer's length.
    return HasLengthTag(reinterpret_cast<const char*>(answer), kCipherFrameSize);
}

// The frame check of each family; leaves length at the inquiry frame's length.
int CheckFrame(FrameFamily family, const unsigned char* answer, int& length,
               const CallTrace& trace) {
    bool lrcHolds;
    if (family == FrameFamily::Card) {
        // The LRC check runs over the cipher frame, to the first ETX.
        lrcHolds = CheckLRCToEnd(answer + 1, kCipherFrameSize);
    } else {
        // The host's own word in the "SS" header, which must lie inside the
        // deciphered frame, or the text of an answer without one.
        const char* text = reinterpret_cast<const char*>(answer);
        if (HasLengthHeader(answer)) {
            if (!ReadFrameLength(text, length)) {
                trace.Line("frame check: the length field is not four digits");
                return QEL_RESULT_ANSWER_NOT_PARSED;
            }
            if (length < kSmallestFrame || length > kCipherFrameSize) {
                trace.Line("frame check: the length field says %d bytes, outside %d to %d", length,
                           kSmallestFrame, kCipherFrameSize);
                return QEL_RESULT_ANSWER_NOT_PARSED;
            }
            trace.Line("frame check: length field %d bytes", length);
        } else {
            length = static_cast<int>(UnframedLength(text));
            trace.Line("frame check: no length field, a text of %d bytes", length);
        }
        // The LRC is the frame's last byte and covers everything after STX.
        lrcHolds = CheckLRC(answer + 1, length - 1);
    }
    trace.Line("frame check: the LRC %s", lrcHolds ? "holds" : "does not hold");
    return lrcHolds ? QEL_RESULT_EXCHANGE_COMPLETED : QEL_RESULT_ANSWER_LRC_FAILED;
}

// The host error test comes first for both families, so an inquiry error answer without a length
// header is still HostError and not Unframed. A card answer is never Unframed.
AnswerKind KindOf(FrameFamily family, const unsigned char* answer, int length) {
    if (IsHostErrorAnswer(reinterpret_cast<const char*>(answer), length))
        return AnswerKind::HostError;
    if (family == FrameFamily::Inquiry && !HasLengthHeader(answer)) return AnswerKind::Unframed;
    return AnswerKind::Message;
}

// The plain request, enciphered in place while the connection comes up.
struct PlainRequest {
    const KeyText* key;
    unsigned char* frame;
    Failure enciphered;
};

bool EncipherRequest(void* context) {
    auto& request = *static_cast<PlainRequest*>(context);
    request.enciphered = EncipherMessageFrame(*request.key, request.frame);
    return !request.enciphered.Failed();
}

// Local to this source. inquiry_exchange.h declares a function with the same name and parameters
// in poscomm, so including that header here would make the calls in ReportHostError ambiguous.
void WriteOutput(char* destination, const char* text, int limit) {
    if (destination != nullptr) CopyBounded(destination, text, static_cast<size_t>(limit));
}

}  // namespace

// Sitting in the destructor, the wipe also covers early returns and exceptions. A plain memset of
// members that are not read again could be optimised away.
ExchangeBuffers::~ExchangeBuffers() {
    SecureWipe(request, sizeof request);
    SecureWipe(answer, sizeof answer);
}

int ExchangeWithHost(const HostExchange& exchange, ExchangeBuffers& buffers, int requestLength,
                     ReceivedAnswer& received, const ExchangeTiming& timing,
                     const CallTrace& trace) {
    const char* keyText = exchange.key.text;
    const bool enveloped =
        exchange.family == FrameFamily::Card && exchange.key.meaning == KeyMeaning::EnvelopeKeys;
    CSecureEnvelope envelope;
    if (enveloped) {
        envelope.SetMid(exchange.mid);
        envelope.SetVersionText(exchange.versionText);
        if (envelope.Build(keyText, reinterpret_cast<char*>(buffers.request), &requestLength) ==
            0) {
            trace.Line("the envelope could not be built (key text or library key unusable)");
            return envelope.GetFailure().code;
        }
    } else {
        // The cipher has the last word on the key (and on its own keys). The
        // frame is enciphered where it lies, once the connect has gone out:
        // the handshake and the host's accept run meanwhile. A key that the
        // cipher refuses ends the call here, before any connection.
        if (const Failure refused = CheckMessageKey(exchange.key); refused.Failed()) {
            trace.Line("the request could not be enciphered (key text or library key unusable)");
            return refused.code;
        }
        requestLength = kCipherFrameSize;
    }
    PlainRequest plain{&exchange.key, buffers.request, {}};

    int length = 0;
    {
        HostConnection connection;
        connection.SendOnConnect(buffers.request, requestLength);
        if (!enveloped) connection.WhileConnecting(EncipherRequest, &plain);
        const Failure connected =
            ConnectToHost(connection, exchange.host, exchange.port, timing, trace);
        if (connected.Failed()) return connected.code;
        auto mark = trace.Mark();
        const int sent = connection.Send(buffers.request, requestLength, timing.sendWaitMs);
        if (plain.enciphered.Failed()) {
            connection.Close();
            trace.Line("the request could not be enciphered (key text or library key unusable)");
            return plain.enciphered.code;
        }
        TraceSent(trace, sent, requestLength, trace.MsSince(mark));
        if (sent != requestLength) {
            connection.Close();
            return QEL_RESULT_NOT_SENT_WHOLE;
        }
        mark = trace.Mark();
        length = connection.ReceiveAnswer(
            buffers.answer, kPacketCapacity,
            enveloped ? AnswerLength::LengthHeader : AnswerLength::CipherFrame, timing);
        connection.Close();
        TraceReceived(trace, length, trace.MsSince(mark), timing);
    }
    if (length == 0) return QEL_RESULT_NO_ANSWER;
    if (length < 0) return QEL_RESULT_RECEIVE_FAILED;
    buffers.answerReceived = true;

    if (enveloped) {
        if (envelope.Read(reinterpret_cast<const char*>(buffers.answer),
                          static_cast<unsigned>(length)) == 0) {
            trace.Line("frame check: the envelope cannot be read");
            return envelope.GetFailure().code;
        }
        unsigned plainLength = 0;
        if (envelope.Decrypt(keyText, reinterpret_cast<char*>(buffers.answer), &plainLength) == 0) {
            trace.Line("frame check: the envelope cannot be deciphered");
            return envelope.GetFailure().code;
        }
        length = static_cast<int>(plainLength);
        trace.Line("frame check: envelope read and deciphered, %d bytes", length);
    } else if (const Failure deciphered = DecipherMessageFrame(exchange.key, buffers.answer);
               deciphered.Failed()) {
        // The key that enciphered the request deciphers the answer: this
        // fails only if the cipher's keys changed in between.
        trace.Line("the answer could not be deciphered (key text or library key unusable)");
        return deciphered.code;
    }

    const int checked = CheckFrame(exchange.family, buffers.answer, length, trace);
    received.length = length;
    if (checked != QEL_RESULT_EXCHANGE_COMPLETED) return checked;
    received.kind = KindOf(exchange.family, buffers.answer, length);
    return QEL_RESULT_EXCHANGE_COMPLETED;
}

void ReportHostError(const char* answer, int length, char* ApprovedCode, char* ResponseText,
                     int textLimit, char* ResponseCode) {
    WriteOutput(ApprovedCode, "0", 1);
    CHostErrorMessage message;
    const Failure failure = message.Read(answer, length);
    if (failure.Failed()) {
        WriteOutput(ResponseText, failure.text.c_str(), textLimit);
        WriteOutput(ResponseCode, failure.CodeText().c_str(), kResponseCodeLimit);
        return;
    }
    WriteOutput(ResponseText, message.GetEntryText(0), textLimit);
    WriteOutput(ResponseCode, message.GetEntryCode(0), kResponseCodeLimit);
}

}  // namespace poscomm
