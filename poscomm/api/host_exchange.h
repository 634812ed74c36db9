#ifndef POSCOMM_API_HOST_EXCHANGE_H
#define POSCOMM_API_HOST_EXCHANGE_H

// The one exchange with the host behind every export: encipher the request
// (or seal it in the secure envelope), connect, send, receive the whole
// answer, open or decipher it, check its frame once and say what came back.
// The card driver and the inquiry flows only check inputs, lay out requests
// and read answers.

#include "poscomm/cipher/key_text.h"
#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// The two families of host frames. Card and point frames carry STX, payload,
// ETX and LRC, and go in the envelope when the key text is a key list; KOI and
// VFT frames carry the "SS" length header and always go plain.
enum class FrameFamily { Card, Inquiry };

// What came back in a completed exchange.
enum class AnswerKind {
    Message,    // the family's own answer
    HostError,  // the host's error answer "TVXERR"
    Unframed,   // an inquiry answer without length field (the host's plain text)
};

struct HostExchange {
    FrameFamily family;
    const char* host;
    const char* port;
    KeyText key;
    const char* mid;          // in clear in the envelope
    const char* versionText;  // in the envelope
};

// The request and the answer of one call. Both hold card data in the clear at
// some point: they are wiped on every way out. The answer always ends with a
// zero byte.
struct ExchangeBuffers {
    unsigned char request[kPacketCapacity] = {};
    unsigned char answer[kPacketCapacity + 1] = {};
    bool answerReceived = false;  // for the code an unexpected failure ends with
    ExchangeBuffers() = default;
    ExchangeBuffers(const ExchangeBuffers&) = delete;
    ExchangeBuffers& operator=(const ExchangeBuffers&) = delete;
    ~ExchangeBuffers();
};

struct ReceivedAnswer {
    int length = 0;  // the answer's bytes (inquiry family: its frame length)
    AnswerKind kind = AnswerKind::Message;
};

// Runs the exchange of the request laid out in buffers.request (requestLength
// bytes, zeros behind them) and leaves the opened answer in buffers.answer.
// Results: 100 when the exchange completed; 105 when the request could not be
// enciphered or sealed; 113, 120, 121, 115 for the network; 301 for an
// envelope that cannot be read or an inquiry length field that is not four
// digits or lies outside 9 to 1056; 106 for an envelope that does not open;
// 103 when the LRC does not hold (card family: from the byte after STX to the
// first ETX within the cipher frame; inquiry family: over the frame length).
// Each step is a line in the trace; the caller has written the mode.
int ExchangeWithHost(const HostExchange& exchange, ExchangeBuffers& buffers, int requestLength,
                     ReceivedAnswer& received, const ExchangeTiming& timing,
                     const CallTrace& trace);

// A host error answer: ApprovedCode "0", the first entry's text (at most
// textLimit characters) and code to the caller, or the reader's own text and
// code when the answer cannot be read. Null outputs are left alone.
void ReportHostError(const char* answer, int length, char* ApprovedCode, char* ResponseText,
                     int textLimit, char* ResponseCode);

}  // namespace poscomm

#endif
