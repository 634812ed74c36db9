#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_REQUEST_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_REQUEST_H

// The VFT inquiry request: what a plan would look like for a card, an amount
// and an instalment count. Checked in the constructor; a failed check leaves
// its result code in GetFailure() and no frame (the export gives no text for
// it). Otherwise WriteFrame lays out the 69-byte frame where the flow sends
// it from.

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTInquiryRequest {
  public:
    // transSeqNo and instnumber are the caller's buffers (5 and 3 bytes at
    // least) and are rewritten in place, zero-padded, once their check has
    // held. Every text must outlive the request: the frame is written from
    // them.
    CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo, const char* ccno,
                       char* instnumber, const char* vftcode, const char* amount);
    ~CVFTInquiryRequest();
    CVFTInquiryRequest(const CVFTInquiryRequest&) = delete;
    CVFTInquiryRequest& operator=(const CVFTInquiryRequest&) = delete;

    // The failure of the check that failed (its code; the inquiry gives no
    // text), or none.
    const Failure& GetFailure() const { return failure; }

    // Writes the frame into buffer (capacity bytes, zeroed behind the frame);
    // its length, or 0 when a check failed or it does not fit (the buffer is
    // then wiped).
    int WriteFrame(unsigned char* buffer, int capacity) const;

    // The texts the frame is written from: the caller's.
    struct Texts {
        const char* mid;
        const char* tid;
        const char* transSeqNo;
        const char* ccno;
        const char* instnumber;
        const char* vftcode;
        const char* amount;
    };

  private:
    Texts texts;
    Failure failure;
};

}  // namespace poscomm

#endif
