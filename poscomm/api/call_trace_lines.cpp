/*
 * Writes the trace of one export call as text lines: a start line, the send and receive steps with
 * their times, and the result. The start functions put the card number through MaskCardNumber into
 * a local buffer, so only the masked form enters a line. Host, port and answer codes go through
 * OrDash and a precision such as %.64s, which keeps null pointers out of the format and bounds
 * long texts. The input-check table turns a failed check into the name of the input at fault.
 */
#include "poscomm/api/call_trace_lines.h"

#include "poscomm/api/poscomm.h"

namespace poscomm {

namespace {

// Input check results and the input each stands for, as the exports name it.
struct InputField {
    QelResult result;
    const char* name;
};
// A code without an entry here gets no input-check line from TraceResult, only the result line.
constexpr InputField kInputFields[] = {
    {QEL_RESULT_INVALID_CCNO, "ccno"},
    {QEL_RESULT_INVALID_HOSTLOGKEY, "hostlogkey"},
    {QEL_RESULT_INVALID_AUTHCODE, "authcode"},
    {QEL_RESULT_MISSING_HOSTIP, "hostip"},
    {QEL_RESULT_INVALID_PORT, "port"},
    {QEL_RESULT_INVALID_AMOUNT, "amount"},
    {QEL_RESULT_INVALID_EXPDATE, "expdate"},
    {QEL_RESULT_INVALID_CVC, "cvc"},
    {QEL_RESULT_INVALID_INSTNUMBER, "instnumber"},
    {QEL_RESULT_INVALID_OWNIP, "ownip"},
    {QEL_RESULT_INVALID_MID, "mid"},
    {QEL_RESULT_INVALID_TID, "tid"},
    {QEL_RESULT_INVALID_ORDERID, "orderid"},
    {QEL_RESULT_INVALID_CURRENCY, "CurrencyCode"},
    {QEL_RESULT_INVALID_VERSION, "versionText"},
    {QEL_RESULT_INVALID_VFTCODE, "vftcode"},
    {QEL_RESULT_INVALID_KOICODE, "koicode"},
    {QEL_RESULT_BOTH_POINT_OPTIONS, "multpoint and extpoint"},
    {QEL_RESULT_INVALID_REQNO, "reqno"},
    {QEL_RESULT_INVALID_VFTKIND, "vftkind"},
    {QEL_RESULT_INVALID_TRANCODE, "trancode"},
    {QEL_RESULT_INVALID_POINTTYPE, "pointtype"},
    {QEL_RESULT_INVALID_EXTPOINT, "extpoint"},
    {QEL_RESULT_INVALID_MULTPOINT, "multpoint"},
    {QEL_RESULT_UNKNOWN_KIND, "transaction kind"},
};

const char* OrDash(const char* text) {
    return text != nullptr && text[0] != '\0' ? text : "-";
}

const char* KindName(int kind) {
    // Each text ends with the label of the code printed right after it, as in "card reversal,
    // trancode 1".
    switch (kind) {
        case kKindCardTransaction:
            return "card transaction, trancode";
        case kKindCardReversal:
            return "card reversal, trancode";
        case kKindPointTransaction:
            return "point transaction, pointtype";
        case kKindPointReversal:
            return "point reversal, pointtype";
        default:
            return "transaction kind unknown, code";
    }
}

}  // namespace

const char* InputFieldName(int result) {
    for (const InputField& f : kInputFields)
        if (f.result == result) return f.name;
    return nullptr;
}

void TraceCardCall(const CallTrace& trace, const CardTransactionInputs& in, int kind) {
    if (!trace.On()) return;
    char card[kMaskedCardSize];
    MaskCardNumber(in.ccno, card);
    trace.Line("start: %s %.8s, card %s, host %.64s port %.16s", KindName(kind),
               OrDash(in.trancode), card, OrDash(in.hostip), OrDash(in.port));
}

// what is printed as it stands, without OrDash, so it must not be null.
void TraceInquiryCall(const CallTrace& trace, const char* what, const char* hostip,
                      const char* port, const char* ccno) {
    if (!trace.On()) return;
    char card[kMaskedCardSize];
    MaskCardNumber(ccno, card);
    trace.Line("start: %s, card %s, host %.64s port %.16s", what, card, OrDash(hostip),
               OrDash(port));
}

void TraceSent(const CallTrace& trace, int sent, int count, long ms) {
    // A negative count from a failed send shows as 0: -1 of 120 prints "sent 0 of 120 bytes".
    trace.Line("sent %d of %d bytes in %ld ms", sent < 0 ? 0 : sent, count, ms);
}

void TraceReceived(const CallTrace& trace, int received, long ms, const ExchangeTiming& timing) {
    if (received > 0) {
        trace.Line("received %d bytes in %ld ms", received, ms);
    } else if (received == 0) {
        trace.Line("no answer within the answer limit of %d ms (waited %ld ms)",
                   timing.answerLimitMs, ms);
    } else {
        trace.Line(
            "the host closed the connection or the read failed after %ld ms, nothing "
            "received",
            ms);
    }
}

void TraceResult(const CallTrace& trace, int result, const char* ApprovedCode,
                 const char* ResponseCode) {
    if (!trace.On()) return;
    // An input-check code yields two lines: 139 gives "input check failed: 139 cvc; nothing sent"
    // and then the plain result line from the else branch below.
    if (const char* field = InputFieldName(result))
        trace.Line("input check failed: %d %s; nothing sent", result, field);
    // The answer texts are printed only after a completed exchange; otherwise the buffers may hold
    // no answer from the host.
    if (result == QEL_RESULT_EXCHANGE_COMPLETED) {
        trace.Line("result %d after %ld ms: ApprovedCode %.1s, ResponseCode %.4s", result,
                   trace.ElapsedMs(), OrDash(ApprovedCode), OrDash(ResponseCode));
    } else {
        trace.Line("result %d after %ld ms", result, trace.ElapsedMs());
    }
}

}  // namespace poscomm
