#ifndef POSCOMM_INQUIRY_KOI_INQUIRY_REQUEST_H
#define POSCOMM_INQUIRY_KOI_INQUIRY_REQUEST_H

// The KOI inquiry request: which campaigns apply to a card. The constructor
// copies the texts and runs the checks; the first failure is kept
// (GetFailure). WriteFrame then lays out the 51-byte frame where the caller
// needs it.

#include "poscomm/util/failure.h"

namespace poscomm {

class CKOIInquiryRequest {
  public:
    // The texts as given, each cut to its buffer: one character wider than
    // the wire field, so that a longer text fails its check instead of being
    // cut into another merchant, terminal or card.
    struct Fields {
        char mid[10 + 2];
        char tid[8 + 2];
        char transSeqNo[4 + 1];  // a longer sequence number is cut to four
        char ccno[16 + 2];
    };

    // A null text counts as empty.
    CKOIInquiryRequest(const char* mid, const char* tid, const char* transSeqNo, const char* ccno);
    ~CKOIInquiryRequest();
    CKOIInquiryRequest(const CKOIInquiryRequest&) = delete;
    CKOIInquiryRequest& operator=(const CKOIInquiryRequest&) = delete;

    // The first check that failed, its code and text; or none.
    const Failure& GetFailure() const { return failure; }

    // Writes the frame into buffer (capacity bytes, zeroed behind the frame);
    // its length, or 0 when a check failed or it does not fit (the buffer is
    // then wiped).
    int WriteFrame(unsigned char* buffer, int capacity) const;

    // The sequence number as sent (zero-padded to four digits), which the
    // answer echoes.
    const char* GetTransSeqNo() const { return f.transSeqNo; }

  private:
    Fields f;
    Failure failure;
};

}  // namespace poscomm

#endif
