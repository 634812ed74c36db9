#ifndef POSHOST_SETTLEMENT_H
#define POSHOST_SETTLEMENT_H

// A booking's way into the books: the change that a state operation made is
// stored with its request before the answer is built; a change that cannot
// be stored becomes the refusal kNotStoredCode.

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/server/handled_request.h"

namespace poshost {

class BookStore;
struct RequestRecord;

class Settlement {
  public:
    // Bookings go into these books before they are approved (none: the
    // state in memory only).
    void SetBooks(BookStore* books) { books_ = books; }

    // record: the request's entry for the books, stored with the change
    // (handled.recorded is then set).
    void Settle(StateResult& result, HandledRequest& handled, RequestRecord* record) const;

  private:
    BookStore* books_ = nullptr;
};

}  // namespace poshost

#endif
