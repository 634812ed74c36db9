#ifndef POSCOMM_API_CARD_TRANSACTION_DRIVER_H
#define POSCOMM_API_CARD_TRANSACTION_DRIVER_H

// The one routine behind every card and loyalty-point export: it checks the
// key text and the inputs, lays out and enciphers the request (plain, or in
// the secure envelope when the key text holds a comma), exchanges it with the
// host, deciphers and checks the answer and fills the caller's buffers.

#include "poscomm/card/card_transaction.h"
#include "poscomm/net/exchange_timing.h"

namespace poscomm {

// Runs one transaction of the given kind (kKindCardTransaction,
// kKindCardReversal, kKindPointTransaction, kKindPointReversal) and returns
// its result code: 100 when the exchange completed (approved or not, or a
// host error answer), else the code of the first failure. The exports pass
// the product's timing; tests pass shorter waits. Never throws. Before it
// returns, every buffer of the call that held the request or the answer is
// wiped.
int RunCardTransaction(const CardTransactionInputs& in, const CardTransactionOutputs& out,
                       int kind, const ExchangeTiming& timing) noexcept;

}  // namespace poscomm

#endif
