#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H

// The VFT inquiry answer, read in place from the received bytes when it is
// made. Each read copies its field (fewer characters, or none, where the
// frame ends earlier) into the caller's buffer with a terminator and returns
// it; the buffer holds the field's width + 1 bytes.

#include <cstring>

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTInquiryResponse {
  public:
    // Note the count first. A count of 0 takes the length from the frame's
    // header; when characters 1 and 2 are not "SS", GetFailure() is 301 and
    // nothing is held.
    CVFTInquiryResponse(int count, const char* bytes);
    ~CVFTInquiryResponse();
    CVFTInquiryResponse(const CVFTInquiryResponse&) = delete;
    CVFTInquiryResponse& operator=(const CVFTInquiryResponse&) = delete;

    // The bytes of the answer that were read, at most 2048.
    int GetLength() const { return length; }
    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }

    bool IsApproved() const;  // ResponseCode "00"

    // Each field as read, with its terminator.
    struct Fields {
        char ResponseCode[2 + 1];
        char InstNumber[2 + 1];
        char InstAmount[12 + 1];
        char VFTAmount[12 + 1];
        char VFTRate[6 + 1];
        char VFTDayCount[4 + 1];
        char ResponseText[120 + 1];
    };
    const Fields& GetFields() const { return f; }

    char* GetResponseCode(char* out) const { return CopiedOut(f.ResponseCode, out); }
    char* GetInstNumber(char* out) const { return CopiedOut(f.InstNumber, out); }
    char* GetInstAmount(char* out) const { return CopiedOut(f.InstAmount, out); }
    char* GetVFTAmount(char* out) const { return CopiedOut(f.VFTAmount, out); }
    char* GetVFTRate(char* out) const { return CopiedOut(f.VFTRate, out); }
    char* GetVFTDayCount(char* out) const { return CopiedOut(f.VFTDayCount, out); }
    char* GetResponseText(char* out) const { return CopiedOut(f.ResponseText, out); }

  private:
    static char* CopiedOut(const char* field, char* out) { return std::strcpy(out, field); }

    int length = 0;
    Failure failure;
    Fields f{};
};

}  // namespace poscomm

#endif
