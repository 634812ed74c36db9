#ifndef POSCOMM_INQUIRY_KOI_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_KOI_INQUIRY_RESPONSE_H

// The KOI inquiry answer: up to nine campaign records (a code character and a
// 119-character message each) when the response code is "00", else a refusal
// text. Read in the constructor from the caller's bytes, in place; when the
// frame's length field is not four digits nothing is read and GetFailure()
// is 301 (without text). The flow then reads the fields directly. A frame
// shorter than its fields leaves them empty.

#include "poscomm/util/failure.h"

namespace poscomm {

// The campaign records a KOI inquiry gives its caller, each as the caller
// gets it: the code, the message and a terminator.
constexpr int kCampaignRecordSlots = 10;
constexpr int kCampaignMessageWidth = 119;
constexpr int kCampaignRecordSize = 1 + kCampaignMessageWidth + 1;

class CKOIInquiryResponse {
  public:
    CKOIInquiryResponse(const char* bytes, int count);

    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }
    bool HasRecords() const;  // ResponseCode "00"

    char hostEcho[8 + 1];
    char transSeqNo[4 + 1];
    char CampRecord[kCampaignRecordSlots][kCampaignRecordSize];  // all zeros behind the count
    char CampMessageCount[1 + 2];
    char ResponseText[120 + 1];
    char trailer[12 + 1];
    char ResponseCode[2 + 1];

  private:
    Failure failure;
};

}  // namespace poscomm

#endif
