#ifndef POSCOMM_CARD_CARD_H
#define POSCOMM_CARD_CARD_H

// Card and loyalty-point messages.
//
// The card transaction driver creates one CCardTransaction per call for the
// transaction kind its export fixes (kKindCardTransaction 2,
// kKindCardReversal 4, kKindPointTransaction 6, kKindPointReversal 7), fills
// one CardTransactionInputs with the caller's texts and one
// CardTransactionOutputs with the caller's buffers, and then:
//
//   CCardTransaction record(kind);
//   Failure failed = record.Validate(inputs);        // none, or its code 131-188
//   int length = record.BuildRequest(inputs, request, sizeof request);  // 0: 401
//   ... encipher the 1056-byte frame, exchange, decipher, check ...
//   record.ParseAnswer(answer, answerLength, inputs, outputs);
//
// Validate reads the caller's amount whole (a text longer than 12 digits is
// refused with 137; the request's row pads it to 12); a reversal's reference
// is trimmed in the record's copy and in the caller's buffer
// (referenceBuffer), the one text of the caller's that it writes.
// BuildRequest zeroes the whole request buffer and writes STX, the message,
// ETX and LRC at its start, never past the 1056-byte frame. ParseAnswer reads only the
// `answerLength` bytes it is given and writes only non-null outputs.
// The record wipes its copies when it is destroyed.
//
// ScanNumericTokens and FirstNumericToken find the response code in a host
// text.

#include "poscomm/card/card_transaction.h"
#include "poscomm/util/response_code_token.h"

#endif
