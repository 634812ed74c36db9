#include "poscomm/api/card_transaction_driver.h"

#include <cstring>

#include "poscomm/api/host_exchange.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

constexpr int kResponseTextLimit = 100;
constexpr size_t kResponseCodeCleared = 4;
constexpr size_t kResponseTextCleared = 50;  // bytes of ResponseText zeroed before an answer

// ApprovedCode is written once per call: "0" on every way out once the
// amount is there, unless the answer gives it.
class DeclinedUnlessAnswered {
  public:
    explicit DeclinedUnlessAnswered(char* ApprovedCode) : approvedCode(ApprovedCode) {}
    DeclinedUnlessAnswered(const DeclinedUnlessAnswered&) = delete;
    DeclinedUnlessAnswered& operator=(const DeclinedUnlessAnswered&) = delete;
    ~DeclinedUnlessAnswered() {
        if (approvedCode != nullptr) std::strcpy(approvedCode, "0");
    }
    void Answered() { approvedCode = nullptr; }

  private:
    char* approvedCode;
};

int Drive(const CardTransactionInputs& in, const CardTransactionOutputs& out, int kind,
          const ExchangeTiming& timing, const CallTrace& trace, ExchangeBuffers& buffers) {
    CCardTransaction record(kind);

    if (in.amount == nullptr) return QEL_RESULT_INVALID_AMOUNT;
    DeclinedUnlessAnswered declined(out.ApprovedCode);

    // The driver's own check of a plain key text is looser than the cipher's:
    // what passes here and not there ends at the cipher with 105.
    if (in.ownip == nullptr || in.ownip[0] == '\0') return QEL_RESULT_INVALID_OWNIP;
    const KeyText key = ReadKeyText(in.ownip);
    const bool enveloped = key.meaning == KeyMeaning::EnvelopeKeys;
    if (!enveloped && CheckAddressText(in.ownip) != 0) return QEL_RESULT_INVALID_OWNIP;
    trace.Line("mode %s", enveloped ? "envelope" : "plain");

    if (const Failure invalid = record.Validate(in); invalid.Failed()) return invalid.code;

    const int requestLength = record.BuildRequest(in, buffers.request, sizeof buffers.request);
    if (requestLength == 0) return QEL_RESULT_NOT_LAID_OUT;

    const HostExchange exchange = {FrameFamily::Card, in.hostip, in.port, key, in.mid,
                                   in.versionText};
    ReceivedAnswer answer;
    const int exchanged = ExchangeWithHost(exchange, buffers, requestLength, answer, timing, trace);
    if (exchanged != QEL_RESULT_EXCHANGE_COMPLETED) return exchanged;

    if (out.ResponseText != nullptr) std::memset(out.ResponseText, 0, kResponseTextCleared);
    if (out.ResponseCode != nullptr) std::memset(out.ResponseCode, 0, kResponseCodeCleared);

    declined.Answered();
    if (answer.kind == AnswerKind::HostError) {
        trace.Line("answer: a host error answer");
        ReportHostError(reinterpret_cast<const char*>(buffers.answer), answer.length,
                        out.ApprovedCode, out.ResponseText, kResponseTextLimit, out.ResponseCode);
    } else {
        record.ParseAnswer(buffers.answer, static_cast<size_t>(answer.length), in, out);
    }
    return QEL_RESULT_EXCHANGE_COMPLETED;
}

}  // namespace

int RunCardTransaction(const CardTransactionInputs& in, const CardTransactionOutputs& out, int kind,
                       const ExchangeTiming& timing, const CallTrace& trace) noexcept {
    ExchangeBuffers buffers;
    try {
        return Drive(in, out, kind, timing, trace, buffers);
    } catch (...) {
        // Only running out of memory throws; it still ends as a code.
        return buffers.answerReceived ? QEL_RESULT_ANSWER_NOT_PARSED : QEL_RESULT_NOT_LAID_OUT;
    }
}

}  // namespace poscomm
