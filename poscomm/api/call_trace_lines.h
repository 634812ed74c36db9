#ifndef POSCOMM_API_CALL_TRACE_LINES_H
#define POSCOMM_API_CALL_TRACE_LINES_H

// The lines that every export writes to its trace: the first, which says what
// the call is and where it goes (the card masked), and the last, with the
// result, the call's total time and the host's verdict; between them, for a
// result of the input checks, which check failed.

#include "poscomm/card/card_transaction.h"
#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"

namespace poscomm {

void TraceCardCall(const CallTrace& trace, const CardTransactionInputs& in, int kind);
// what: "KOI inquiry", "VFT transaction" and the like.
void TraceInquiryCall(const CallTrace& trace, const char* what, const char* hostip,
                      const char* port, const char* ccno);
void TraceResult(const CallTrace& trace, int result, const char* ApprovedCode,
                 const char* ResponseCode);

// The exchange's steps: the request sent (count of count bytes), the answer
// read (its byte count, 0 when nothing came in time, -1 when the host closed
// or the read failed), each with its time.
void TraceSent(const CallTrace& trace, int sent, int count, long ms);
void TraceReceived(const CallTrace& trace, int received, long ms, const ExchangeTiming& timing);

// The input that a result code of the input checks stands for ("cvc" for
// 139), null for any other code.
const char* InputFieldName(int result);

}  // namespace poscomm

#endif
