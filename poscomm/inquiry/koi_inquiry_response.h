#ifndef POSCOMM_INQUIRY_KOI_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_KOI_INQUIRY_RESPONSE_H

// The KOI inquiry answer: up to nine campaign records (a code character and a
// 119-character message each) when the response code is "00", else a refusal
// text. Read in the constructor from the caller's bytes, in place, the
// records straight into the buffers the caller gives for them; when the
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

using CampaignRecordPlaces = char* const[kCampaignRecordSlots];

// Ten record buffers of the caller's layout, all zeros, and their places:
// for a reader of the answer that keeps the records itself.
struct CampaignRecordBuffers {
    char record[kCampaignRecordSlots][kCampaignRecordSize] = {};
    CampaignRecordPlaces places = {record[0], record[1], record[2], record[3], record[4],
                                   record[5], record[6], record[7], record[8], record[9]};
    static_assert(kCampaignRecordSlots == 10, "one place a record");

    CampaignRecordBuffers() = default;
    CampaignRecordBuffers(const CampaignRecordBuffers&) = delete;
    CampaignRecordBuffers& operator=(const CampaignRecordBuffers&) = delete;
};

class CKOIInquiryResponse {
  public:
    // Record r goes to records[r] (kCampaignRecordSize characters: the whole
    // record is written), when the answer has records and r is below their
    // count; a null buffer is passed over. The buffers of the other records
    // are left as they are.
    CKOIInquiryResponse(const char* bytes, int count, const CampaignRecordPlaces& records);

    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }
    bool HasRecords() const;  // ResponseCode "00"
    // The records read: the count's digit, at most kCampaignRecordSlots (0
    // when the answer has no records).
    int RecordCount() const;

    char hostEcho[8 + 1];
    char transSeqNo[4 + 1];
    char CampMessageCount[1 + 2];
    char ResponseText[120 + 1];
    char trailer[12 + 1];
    char ResponseCode[2 + 1];

  private:
    Failure failure;
};

}  // namespace poscomm

#endif
