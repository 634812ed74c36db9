#ifndef POSCOMM_API_CARD_TRANSACTION_DRIVER_H
#define POSCOMM_API_CARD_TRANSACTION_DRIVER_H

// The one routine behind every card and loyalty-point export: it checks the
// key text and the inputs, lays out and enciphers the request (plain, or in
// the secure envelope when the key text holds a comma), exchanges it with the
// host, deciphers and checks the answer and fills the caller's buffers.

#include "poscomm/card/card_transaction.h"
#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"

namespace poscomm {

// Runs one transaction of the given kind (kKindCardTransaction,
// kKindCardReversal, kKindPointTransaction, kKindPointReversal) and returns
// its result code: 100 when the exchange completed (approved or not, or a
// host error answer), else the code of the first failure. The exports pass
// the configured timing; tests pass shorter waits. Each step of the exchange
// is a line in the trace (mode, connect attempts, bytes sent and received,
// the answer's checks); the caller writes the first and the last. Never
// throws. Before it returns, every buffer of the call that held the request
// or the answer is wiped.
int RunCardTransaction(const CardTransactionInputs& in, const CardTransactionOutputs& out, int kind,
                       const ExchangeTiming& timing, const CallTrace& trace = CallTrace()) noexcept;

}  // namespace poscomm

#endif
