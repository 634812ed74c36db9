#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_REQUEST_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_REQUEST_H

// The VFT inquiry request: what a plan would look like for a card, an amount
// and an instalment count. Checked and framed in the constructor; a failed
// check leaves its result code in GetErrorCode() and no frame (the export
// gives no text for it). Otherwise the flow sends GetLength() bytes from
// GetBuffer(1056).

#include "poscomm/inquiry/string_message.h"

namespace poscomm {

class CVFTInquiryRequest : public CStringMessage {
  public:
    // transSeqNo and instnumber are the caller's buffers (5 and 3 bytes at
    // least) and are rewritten in place when they are padded.
    CVFTInquiryRequest(const char* mid, const char* tid, char* transSeqNo, const char* ccno,
                       char* instnumber, const char* vftcode, const char* amount);
    ~CVFTInquiryRequest() override;

  private:
    char amount[16];
};

}  // namespace poscomm

#endif
