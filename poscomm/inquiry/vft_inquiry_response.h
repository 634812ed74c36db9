#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H

// The VFT inquiry answer, read in place from the received bytes when it is
// made, straight into the buffers the caller names: the plan's figures when
// the response code is "00", else the refusal text. Each field is copied as
// sent (fewer characters, or none, where the frame ends earlier) with a
// terminator; each buffer holds the field's width + 1 bytes.

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTInquiryResponse {
  public:
    static constexpr int kResponseTextWidth = 120;

    // Where the fields go (null: not kept), with their widths.
    struct Outputs {
        char* InstNumber;    // 2
        char* InstAmount;    // 12
        char* VFTAmount;     // 12
        char* VFTRate;       // 6
        char* VFTDayCount;   // 4
        char* ResponseText;  // kResponseTextWidth
    };

    // The fields as read, each with its terminator: the flow hands them on
    // to the caller's buffers as texts, leaving the bytes behind them alone.
    struct Fields {
        char InstNumber[2 + 1];
        char InstAmount[12 + 1];
        char VFTAmount[12 + 1];
        char VFTRate[6 + 1];
        char VFTDayCount[4 + 1];
        char ResponseText[kResponseTextWidth + 1];

        Outputs Places() {
            return {InstNumber, InstAmount, VFTAmount, VFTRate, VFTDayCount, ResponseText};
        }
    };

    // Note the count first. A count of 0 takes the length from the frame's
    // header; when characters 1 and 2 are not "SS", GetFailure() is 301 and
    // nothing is read.
    CVFTInquiryResponse(int count, const char* bytes, const Outputs& outputs);
    CVFTInquiryResponse(const CVFTInquiryResponse&) = delete;
    CVFTInquiryResponse& operator=(const CVFTInquiryResponse&) = delete;

    // The bytes of the answer that were read, at most 2048.
    int GetLength() const { return length; }
    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }

    const char* GetResponseCode() const { return responseCode; }
    bool IsApproved() const;  // ResponseCode "00"

  private:
    int length = 0;
    Failure failure;
    char responseCode[2 + 1] = {};
};

}  // namespace poscomm

#endif
