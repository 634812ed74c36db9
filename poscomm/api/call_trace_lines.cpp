/*
 * Turns the steps and the outcome of one host exchange into trace lines. The start line is built
 * from the call's inputs, the sent and received lines from byte counts and times, and the closing
 * line from the result code, which a table also maps to the input that failed its check. The
 * functions keep no state of their own; the text goes to the CallTrace they are given. Card
 * numbers pass through MaskCardNumber before they are printed.
 */
#include "poscomm/api/call_trace_lines.h"

namespace poscomm {

namespace {

// Input check results and the input each stands for, as the exports name it.
struct InputField {
    int result;
    const char* name;
};
constexpr InputField kInputFields[] = {
    {131, "ccno"},
    {132, "hostlogkey"},
    {133, "authcode"},
    {134, "hostip"},
    {135, "port"},
    {137, "amount"},
    {138, "expdate"},
    {139, "cvc"},
    {140, "instnumber"},
    {141, "ownip"},
    {142, "mid"},
    {143, "tid"},
    {144, "orderid"},
    {147, "CurrencyCode"},
    {148, "versionText"},
    {156, "vftcode"},
    {157, "koicode"},
    {180, "multpoint and extpoint"},
    {181, "reqno"},
    {182, "vftkind"},
    {184, "trancode"},
    {185, "pointtype"},
    {186, "extpoint"},
    {187, "multpoint"},
    {188, "transaction kind"},
};

// Gives "-" for a null or empty text, so that a null pointer does not reach the conversion it is
// printed with and an absent value still shows.
const char* OrDash(const char* text) {
    return text != nullptr && text[0] != '\0' ? text : "-";
}

// Each label ends with the name of the value printed after it. For the two point kinds that value
// is the pointtype, which the exports pass in the trancode member.
const char* KindName(int kind) {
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
    // Codes that the table skips, such as 136 or 183, fall through to null, as 100 does.
    for (const InputField& f : kInputFields)
        if (f.result == result) return f.name;
    return nullptr;
}

void TraceCardCall(const CallTrace& trace, const CardTransactionInputs& in, int kind) {
    if (!trace.On()) return;
    char card[kMaskedCardSize];
    MaskCardNumber(in.ccno, card);
    // The precisions cap the caller's texts in the line: 8 characters of the code, 64 of the host
    // and 16 of the port.
    trace.Line("start: %s %.8s, card %s, host %.64s port %.16s", KindName(kind),
               OrDash(in.trancode), card, OrDash(in.hostip), OrDash(in.port));
}

void TraceInquiryCall(const CallTrace& trace, const char* what, const char* hostip,
                      const char* port, const char* ccno) {
    if (!trace.On()) return;
    char card[kMaskedCardSize];
    MaskCardNumber(ccno, card);
    trace.Line("start: %s, card %s, host %.64s port %.16s", what, card, OrDash(hostip),
               OrDash(port));
}

void TraceSent(const CallTrace& trace, int sent, int count, long ms) {
    // A negative count is shown as 0, so -1 with a count of 250 reads "sent 0 of 250 bytes".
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
    // A failed check gives two lines: 139 writes "input check failed: 139 cvc; nothing sent" and
    // then, not being 100, "result 139 after" with the time.
    if (const char* field = InputFieldName(result))
        trace.Line("input check failed: %d %s; nothing sent", result, field);
    if (result == 100) {
        trace.Line("result 100 after %ld ms: ApprovedCode %.1s, ResponseCode %.4s",
                   trace.ElapsedMs(), OrDash(ApprovedCode), OrDash(ResponseCode));
    } else {
        trace.Line("result %d after %ld ms", result, trace.ElapsedMs());
    }
}

}  // namespace poscomm
