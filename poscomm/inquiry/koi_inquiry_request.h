#ifndef POSCOMM_INQUIRY_KOI_INQUIRY_REQUEST_H
#define POSCOMM_INQUIRY_KOI_INQUIRY_REQUEST_H

// The KOI inquiry request: which campaigns apply to a card. Checked in the
// constructor, which throws CTARVIXReqException on the first failed check;
// WriteFrame then lays out the 51-byte frame where the caller needs it.

#include "poscomm/framing/framing.h"
#include "poscomm/util/check_rule.h"

namespace poscomm {

class CKOIInquiryRequest {
  public:
    // A null text counts as empty.
    CKOIInquiryRequest(const char* mid, const char* tid, const char* transSeqNo, const char* ccno);
    ~CKOIInquiryRequest();
    CKOIInquiryRequest(const CKOIInquiryRequest&) = delete;
    CKOIInquiryRequest& operator=(const CKOIInquiryRequest&) = delete;

    // Writes the frame into buffer (capacity bytes, zeroed behind the frame);
    // its length, or 0 when it does not fit (the buffer is then wiped).
    int WriteFrame(unsigned char* buffer, int capacity) const;

    // The sequence number as sent (zero-padded to four digits).
    const char* GetTransSeqNo() const { return transSeqNo; }

  private:
    // One character wider than the wire field, so that a longer text fails
    // its check instead of being cut into another merchant, terminal or card.
    char mid[10 + 2];
    char tid[8 + 2];
    char transSeqNo[4 + 1];  // a longer sequence number is cut to four
    char ccno[16 + 2];

    static const CheckRule<CKOIInquiryRequest> kChecks[];
};

}  // namespace poscomm

#endif
