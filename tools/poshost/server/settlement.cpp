/*
 * Stores a state change with its request record and withdraws the approval when storing fails;
 * without a change, books or a record the result passes through untouched.
 */
#include "tools/poshost/server/settlement.h"

#include "tools/poshost/books/book_store.h"

namespace poshost {

void Settlement::Settle(StateResult& result, HandledRequest& handled, RequestRecord* record) const {
    if (!result.event || !books_ || !record) return;
    record->message = handled.message;
    record->summary = handled.summary;
    record->result = (result.event->kind == BookEvent::Kind::Reverse ? "reversed " : "booked ") +
                     result.booking.hostlogkey;
    // Set before storing, so it holds after a failed store too.
    handled.recorded = true;
    if (books_->Store(*record, &*result.event, books_->Durable())) return;
    record->result = "not stored";
    result.approved = false;
    result.refusal = {kNotStoredCode, kNotStoredReason};
}

}  // namespace poshost
